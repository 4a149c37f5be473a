// The engine simulator with its https:// front for the IndexNow tests: it
// plays the site (its key file, its sitemaps) and the IndexNow endpoint,
// which fetches the key file back from it. The test CA is made once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/net/tls_test_support.h"
#include "engine_sim/engine_simulator.h"
#include "engine_sim/tls_front.h"
#include "support/temp_dir.h"

namespace halvex::test {

class IndexNowSim {
public:
    static constexpr const char* kKey = "5f2b4c0e9d8a4b7f";

    // The CA, shared by the tests of one program.
    static const TempDir& ca() {
        static const std::unique_ptr<TempDir> dir = [] {
            auto d = std::make_unique<TempDir>();
            const std::string error = makeTestCa(d->path());
            if (!error.empty()) ADD_FAILURE() << error;
            return d;
        }();
        return *dir;
    }

    IndexNowSim() {
        sim.start();
        tls.start(sim.port(), ca().file("valid.pem"), ca().file("valid.key"));
        sim.indexNow().setCaFile(caFile());
        keyFile(std::string(kKey) + "\n");
    }
    ~IndexNowSim() {
        tls.stop();
        sim.stop();
    }

    std::string caFile() const { return ca().file("ca.pem"); }
    // The site: https://127.0.0.1:PORT, served by the simulator.
    std::string host() const { return "127.0.0.1:" + std::to_string(tls.port()); }
    std::string site() const { return "https://" + host(); }
    std::string endpoint() const { return site() + "/indexnow"; }
    // What the site serves as its key file.
    void keyFile(const std::string& bytes) { sim.indexNow().setSiteFile("/" + std::string(kKey) + ".txt", bytes); }

    sim::EngineSimulator sim;
    sim::TlsFront tls;
};

}  // namespace halvex::test
