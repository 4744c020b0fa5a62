#include "Scenario.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace bw {

using json = nlohmann::json;

namespace {
bool readStick(const json& j, StickInput& out) {
    if (j.is_null()) {
        out = {};
        return true;
    }
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = {true, {j[0].get<float>(), j[1].get<float>()}};
    return true;
}
}  // namespace

bool Scenario::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (!parse(ss.str(), error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

bool Scenario::parse(const std::string& text, std::string& error) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    try {
        if (doc.contains("scene")) scene = doc.at("scene").get<std::string>();
        if (doc.contains("window")) {
            const json& w = doc.at("window");
            if (!w.is_array() || w.size() != 2) throw std::runtime_error("window must be [width, height]");
            width = w[0].get<int>();
            height = w[1].get<int>();
            if (width < 64 || height < 64 || width > 8192 || height > 8192)
                throw std::runtime_error("window must be 64 to 8192 pixels each way");
        }
        if (doc.contains("seed")) seed = doc.at("seed").get<uint32_t>();
        if (doc.contains("advancedControl")) advancedControl = doc.at("advancedControl").get<bool>();
        steps_.clear();
        if (doc.contains("steps")) {
            for (const json& s : doc.at("steps")) {
                Step st;
                if (s.contains("at")) st.from = st.to = s.at("at").get<int>();
                else {
                    st.from = s.at("from").get<int>();
                    st.to = s.at("to").get<int>();
                }
                if (st.to < st.from) throw std::runtime_error("a step ends before it starts");
                if (s.contains("left")) {
                    st.hasLeft = true;
                    if (!readStick(s.at("left"), st.left)) throw std::runtime_error("left must be [x, y] or null");
                }
                if (s.contains("right")) {
                    st.hasRight = true;
                    if (!readStick(s.at("right"), st.right)) throw std::runtime_error("right must be [x, y] or null");
                }
                if (s.contains("fire")) st.fire = s.at("fire").get<bool>();
                if (s.contains("press")) {
                    for (const json& p : s.at("press")) {
                        std::string name = p.get<std::string>();
                        InputAction found = InputAction::Count;
                        for (size_t a = 0; a < static_cast<size_t>(InputAction::Count); ++a)
                            if (InputMapping::actionName(static_cast<InputAction>(a)) == name) found = static_cast<InputAction>(a);
                        if (found == InputAction::Count) throw std::runtime_error("unknown action \"" + name + "\"");
                        st.press.push_back(found);
                    }
                }
                steps_.push_back(std::move(st));
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

void Scenario::inputAt(int frame, InputFrame& out) const {
    out.left = {};
    out.right = {};
    out.fireHeld = false;
    out.pressed.reset();
    out.uiPointers.clear();
    for (const Step& s : steps_) {
        if (frame < s.from || frame > s.to) continue;
        if (s.hasLeft) out.left = s.left;
        if (s.hasRight) out.right = s.right;
        out.fireHeld = out.fireHeld || s.fire;
        if (frame == s.from)
            for (InputAction a : s.press) out.pressed.set(static_cast<size_t>(a));
    }
}

}  // namespace bw
