// libFuzzer target: any bytes as the answer of a data-file rank engine, read
// as JSON and as HTML. It must never crash, never take more than linear
// time, and a found entry must lie within the entries counted.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rank/rank_definition.h"
#include "rank/result_scan.h"

using namespace halvex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RankDefinition json = parseRankDefinition(
        "api", "[Engine]\r\nURL=http://h/?q={phrase}\r\nPAGESIZE=20\r\nFORMAT=JSON\r\n[JSON]\r\nRESULTS=/web/results\r\n"
               "URLFIELD=url\r\n");
    static const RankDefinition html = parseRankDefinition(
        "web", "[Engine]\r\nURL=http://h/?q={phrase}\r\nPAGESIZE=10\r\nFORMAT=HTML\r\n[HTML]\r\nENTRY=<li>\r\nEND=\"\r\n");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const RankDefinition* d : {&json, &html}) {
        const ResultScan s = scanResultPage(*d, bytes, 0, "a");
        if (s.found < 0 || s.found > s.entries || (!s.error.empty() && s.found != 0)) std::abort();
    }
    return 0;
}
