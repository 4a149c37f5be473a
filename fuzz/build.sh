#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and AddressSanitizer into
# build-fuzz/. Run one with: build-fuzz/ini_fuzz -max_total_time=60
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-fuzz
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc/core)
common=(src/core/fileio/files.cpp src/core/util/text.cpp)
clang++ "${flags[@]}" fuzz/ini_fuzz.cpp src/core/ini/ini_store.cpp src/core/ini/ini_view.cpp "${common[@]}" -o "$out/ini_fuzz"
clang++ "${flags[@]}" fuzz/settings_fuzz.cpp src/core/settings/settings_store.cpp src/core/fileio/file_lock.cpp "${common[@]}" -o "$out/settings_fuzz"
clang++ "${flags[@]}" fuzz/smtp_reply_fuzz.cpp src/core/mail/smtp_reply.cpp -o "$out/smtp_reply_fuzz"
clang++ "${flags[@]}" fuzz/zip_scan_fuzz.cpp src/core/update/zip_scan.cpp -o "$out/zip_scan_fuzz"
clang++ "${flags[@]}" -I/usr/include/libxml2 fuzz/sitemap_fuzz.cpp src/core/indexnow/sitemap_reader.cpp \
  src/core/indexnow/web_url.cpp "${common[@]}" -lxml2 -lz -o "$out/sitemap_fuzz"
clang++ "${flags[@]}" fuzz/rank_results_fuzz.cpp src/core/rank/result_scan.cpp src/core/rank/find_site.cpp \
  src/core/rank/rank_definition.cpp src/core/rank/rank_engines.cpp src/core/ini/ini_store.cpp "${common[@]}" \
  -o "$out/rank_results_fuzz"
echo "built: $out/ini_fuzz $out/settings_fuzz $out/smtp_reply_fuzz $out/zip_scan_fuzz $out/sitemap_fuzz $out/rank_results_fuzz"
