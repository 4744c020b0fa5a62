/*
 * Gives the engine tests a quiet App to run in and a component that writes down the lifecycle
 * calls it receives. A test makes the App, adds a Probe that points at the test's own journal,
 * steps frames and compares the journal with the order it expects.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw::test {

inline std::unique_ptr<App> makeApp(std::string name = "test", std::function<void(ComponentRegistry&)> reg = {}) {
    AppConfig cfg;
    cfg.name = std::move(name);
    cfg.echoLog = false;
    cfg.registerComponents = std::move(reg);
    return std::make_unique<App>(cfg);
}

// Records its lifecycle calls into a shared journal as "<tag>.<Call>".
class Probe : public Component {
public:
    Probe() = default;
    Probe(std::vector<std::string>* j, std::string t) : journal(j), tagName(std::move(t)) {}
    // Not owned. It must outlive the App, whose teardown still reports into it; with null the
    // probe records nothing and only counts its updates.
    std::vector<std::string>* journal = nullptr;
    std::string tagName = "p";
    int updates = 0;
    void note(const std::string& what) {
        if (journal) journal->push_back(tagName + "." + what);
    }

protected:
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void Update() override {
        ++updates;
        note("Update");
    }
    void FixedUpdate() override { note("FixedUpdate"); }
    void LateUpdate() override { note("LateUpdate"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
};

}  // namespace bw::test
