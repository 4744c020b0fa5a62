/*
 * Turns parsed scene and prefab specs into a tree of owned game objects, runs their components'
 * callbacks, and frees them at set points. Building goes in stages: build links the objects,
 * applyFields fills their components, and only then do markPlaced and refreshActive let Awake run.
 * Each component gets a number in dispatch_ as it is attached, and the four call lists are sorted
 * by that number, so callbacks keep attachment order. Destroys and scene loads asked for during a
 * frame are queued and carried out by processEndOfFrame. Leaving a list makes a hole instead of
 * moving entries, so a running pass keeps its place; holes are squeezed out at the end of the
 * frame.
 */
#include "platform/engine/SceneManager.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/SceneFile.hpp"

namespace bw {

namespace {
// Depth counts object levels, with a root at 0, and is checked only at prefab instances. A prefab
// holding itself as a child is built at depths 0 to 16 and refused at 17; plain objects may nest
// deeper.
constexpr int kMaxPrefabDepth = 16;  // guards against a prefab that contains itself
}

SceneManager::SceneManager(App& app) : app_(app) {
    prefabDir_ = app.assetsDir() / "prefabs";
    // A busy frame's destroys (a volley's shots ending together) fit without the list growing mid-fight.
    destroyQueue_.reserve(64);
    spareQueue_.reserve(64);
}

SceneManager::~SceneManager() { shutdown(); }

// The queues hold pointers to objects, so they are emptied before the roots that own those
// objects. A second call, such as the destructor's after an explicit one, finds no roots and does
// nothing.
void SceneManager::shutdown() {
    // Every OnDisable/OnDestroy runs while the App is whole; destroys they queue find nothing left to do.
    for (size_t i = 0; i < roots_.size(); ++i) teardown(GameObject::placeIn(roots_, i));
    destroyQueue_.clear();
    delayed_.clear();
    pendingScene_.clear();
    roots_.slots_.clear();
    roots_.holes_ = 0;
    dispatch_.clear();
    deadInDispatch_ = 0;
    for (size_t l = 0; l < kCallLists; ++l) {
        calls_[l].index.clear();
        calls_[l].component.clear();
        calls_[l].shared.clear();
        goneInCalls_[l] = 0;
    }
}

// The first file to claim a scene name or a build index keeps it. A scene that loses its index, or
// has a negative one, can still be loaded by name.
void SceneManager::scanScenes(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return;
    // In name order, so that which of two files claiming one scene name wins does not hang on the file system.
    std::vector<std::filesystem::path> files;
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (auto& file : files) {
        std::string name;
        int index = -1;
        ParseError err;
        if (!peekSceneHeader(file, name, index, err)) {
            Log::Error("Scene file skipped: {}", err.message);
            continue;
        }
        if (auto known = sceneFiles_.find(name); known != sceneFiles_.end()) {
            Log::Warning("Scene file skipped: {} names scene '{}', which {} already is", file.string(), name,
                         known->second.string());
            continue;
        }
        sceneFiles_[name] = file;
        if (index >= 0) {
            if (buildScenes_.count(index))
                Log::Warning("Scenes '{}' and '{}' share build index {}", buildScenes_[index], name, index);
            else buildScenes_[index] = name;
        }
    }
}

// Only notes the request; processEndOfFrame does the load, so the calling component is not torn
// down under its own feet. The last valid request of a frame wins, and an unknown index leaves an
// earlier request standing.
void SceneManager::LoadScene(int buildIndex) {
    auto it = buildScenes_.find(buildIndex);
    if (it == buildScenes_.end()) {
        Log::Error("Scene with build index {} couldn't be loaded: it is not in the build", buildIndex);
        return;
    }
    pendingScene_ = it->second;
}

void SceneManager::LoadScene(std::string_view name) {
    if (!sceneFiles_.count(name)) {
        Log::Error("Scene '{}' couldn't be loaded: it is not in the build", name);
        return;
    }
    pendingScene_ = std::string(name);
}

// The file is parsed in full before loadSpec unloads anything, so a broken file leaves the running
// scene as it was.
bool SceneManager::loadSceneNow(std::string_view name) {
    auto it = sceneFiles_.find(name);
    if (it == sceneFiles_.end()) {
        Log::Error("Scene '{}' couldn't be loaded: it is not in the build", name);
        return false;
    }
    ParseError err;
    auto spec = parseSceneFile(it->second, err);
    if (!spec) {
        Log::Error("Scene '{}' failed to load: {}", name, err.message);
        return false;
    }
    return loadSpec(*spec);
}

bool SceneManager::loadSceneText(std::string_view text, const std::string& source) {
    ParseError err;
    auto spec = parseSceneText(text, source, err);
    if (!spec) {
        Log::Error("Scene failed to load: {}", err.message);
        return false;
    }
    return loadSpec(*spec);
}

bool SceneManager::loadSpec(const SceneSpec& spec) {
    // Unload: every root not kept alive goes now.
    for (size_t i = 0; i < roots_.size(); ++i)
        if (GameObject* r = GameObject::placeIn(roots_, i); !r->persistent_) teardown(r);
    // The predicate below dereferences every slot, so slots emptied earlier have to be closed up
    // first.
    GameObject::squeeze(roots_);
    std::erase_if(roots_.slots_, [](const std::unique_ptr<GameObject>& r) { return !r->persistent_; });
    GameObject::squeeze(roots_);  // notes the kept ones' new slots
    // Delays whose target went with the old scene are dropped; those on kept roots still run.
    std::erase_if(delayed_, [](const Delayed& d) { return !d.obj; });
    activeName_ = spec.name;
    activeIndex_ = spec.buildIndex;

    std::vector<GameObject*> sceneRoots;
    MadeList list(*this);
    std::vector<Made>& made = list.made;
    for (auto& o : spec.objects) {
        GameObject* g = build(o, nullptr, made, 0);
        if (g) sceneRoots.push_back(g);
    }
    // Fields are applied once every object exists, so a reference may point to an object later in
    // the file. No Awake has run yet, so each one sees its whole scene with its fields filled in.
    applyFields(nullptr, &sceneRoots, made);
    for (GameObject* g : sceneRoots) {
        markPlaced(g);
        g->refreshActive(true);
    }
    flushDestroys();
    // A listener may add or remove listeners, itself included. Indexing survives the vector
    // moving, and the copied function stays alive even if its entry is erased during the call.
    for (size_t i = 0; i < loadedListeners_.size(); ++i) {
        auto fn = loadedListeners_[i].second;
        fn(activeName_, activeIndex_);
    }
    return true;
}

int SceneManager::addSceneLoadedListener(std::function<void(const std::string&, int)> fn) {
    int id = nextListenerId_++;
    loadedListeners_.emplace_back(id, std::move(fn));
    return id;
}

void SceneManager::removeSceneLoadedListener(int id) {
    std::erase_if(loadedListeners_, [id](auto& p) { return p.first == id; });
}

// A parsed prefab is cached, and all its users share the one constant spec. A failure is not
// cached, so the next call reads the file and logs again.
Prefab SceneManager::GetPrefab(std::string_view name) {
    if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second;
    // Names become file names: refuse anything that could leave the prefab folder.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos) {
        Log::Error("Prefab name '{}' is not valid", name);
        return {};
    }
    ParseError err;
    auto spec = parsePrefabFile(prefabDir_ / (std::string(name) + ".json"), err);
    if (!spec) {
        Log::Error("Prefab '{}' failed to load: {}", name, err.message);
        return {};
    }
    Prefab p{std::string(name), std::make_shared<const ObjectSpec>(std::move(*spec))};
    prefabs_.emplace(std::string(name), p);
    return p;
}

// Until placed_ is set, attaching or enabling a component does not awaken it. The whole subtree is
// marked before activation, so no callback meets a half-placed tree.
void SceneManager::markPlaced(GameObject* root) {
    root->placed_ = true;
    for (auto& ch : root->children_) markPlaced(ch.get());
}

// Returns null if a prefab instance cannot be built. The recursive call ignores that result, so a
// bad nested prefab costs only its own branch. Each new component is added to `made` for
// applyFields to fill later.
GameObject* SceneManager::build(const ObjectSpec& spec, GameObject* parent, std::vector<Made>& made, int depth,
                                GameObject* prefabRoot) {
    const ObjectSpec* shape = &spec;
    Prefab nested;
    if (!spec.prefab.empty()) {
        if (depth > kMaxPrefabDepth) {
            Log::Error("{}: prefab '{}' nests too deep; skipped", spec.source, spec.prefab);
            return nullptr;
        }
        nested = GetPrefab(spec.prefab);
        if (!nested) return nullptr;
        shape = nested.spec.get();
        if (!shape->prefab.empty()) {
            Log::Error("{}: a prefab file may not itself be a prefab instance", spec.source);
            return nullptr;
        }
    }
    // An instance overrides only what its file sets: without a layer of its own it takes the
    // prefab's, not the default 0. Position and rotation have no such flag and always come from
    // the instance.
    auto obj = std::make_unique<GameObject>(app_, spec.hasName || spec.prefab.empty() ? spec.name : shape->name);
    GameObject* raw = obj.get();
    raw->layer_ = spec.hasLayer || spec.prefab.empty() ? spec.layer : shape->layer;
    raw->tag = spec.hasTag || spec.prefab.empty() ? spec.tag : shape->tag;
    raw->activeSelf_ = spec.hasActive || spec.prefab.empty() ? spec.active : shape->active;
    raw->transform().setLocalPosition(spec.position);
    raw->transform().setLocalRotationZ(spec.rotation);
    raw->transform().setLocalScale(spec.hasScale || spec.prefab.empty() ? spec.scale : shape->scale);
    raw->parent_ = parent;
    GameObject::appendTo(parent ? parent->children_ : roots_, std::move(obj));
    if (!spec.prefab.empty()) prefabRoot = raw;

    // Each override is used once, in order: with two components of one type in the prefab and two
    // overrides of that type, the first goes to the first and the second to the second. The list
    // is empty for a plain object.
    std::vector<bool> overUsed(shape == &spec ? 0 : spec.components.size(), false);
    for (auto& cs : shape->components) {
        Component* c = app_.registry().create(cs.type, *raw);
        if (!c) {
            Log::Warning("{}: unknown component type '{}' on '{}'; object kept without it", shape->source, cs.type,
                         raw->name);
            continue;
        }
        std::shared_ptr<const ComponentSpec> overlaid;
        for (size_t i = 0; i < overUsed.size(); ++i)
            if (!overUsed[i] && spec.components[i].type == cs.type) {
                overUsed[i] = true;
                overlaid = std::make_shared<const ComponentSpec>(overlayFields(cs, spec.components[i]));
                break;
            }
        // The entry points into the prefab's spec, which the cache keeps alive after `nested` is
        // gone. A merged spec has no other owner, so its shared pointer travels with the entry.
        made.push_back({c, overlaid ? overlaid.get() : &cs, &shape->source, prefabRoot, overlaid});
    }
    for (size_t i = 0; i < overUsed.size(); ++i)
        if (!overUsed[i])
            Log::Warning("{}: '{}' sets fields of a {} its prefab '{}' does not have; ignored", spec.source, raw->name,
                         spec.components[i].type, spec.prefab);
    for (auto& ch : shape->children) build(ch, raw, made, depth + 1, prefabRoot);
    return raw;
}

// One resolver serves all components: it captures `root` by reference, and the loop sets it to
// each component's nearest prefab instance, or to contextRoot if there is none. With no root at
// all, paths are looked up among sceneRoots.
void SceneManager::applyFields(GameObject* contextRoot, const std::vector<GameObject*>* sceneRoots,
                               const std::vector<Made>& made) {
    // Prefab paths are relative to the instance root ("." is the root), also for a prefab placed in a scene;
    // scene paths start at a scene root.
    GameObject* root = contextRoot;
    RefResolver resolver;
    resolver.object = [&root, sceneRoots](std::string_view path) -> GameObject* {
        if (root) {
            if (path == "." || path.empty()) return root;
            return root->FindChild(path);
        }
        if (!sceneRoots) return nullptr;
        // "A/B/C" picks the first scene root named "A" and looks for "B/C" below it; a path
        // without a slash is the root itself.
        size_t slash = path.find('/');
        std::string_view head = path.substr(0, slash);
        for (GameObject* r : *sceneRoots)
            if (r->name == head)
                return slash == std::string_view::npos ? r : r->FindChild(path.substr(slash + 1));
        return nullptr;
    };
    resolver.prefab = [this](std::string_view name) { return GetPrefab(name); };
    for (auto& m : made) {
        root = m.prefabRoot ? m.prefabRoot : contextRoot;
        deserializeComponent(*m.component, *m.spec, resolver, *m.source);
    }
}

// The prefab is built as a root and moved under `parent` only after its fields are read. It
// awakens last, already in its final place, and only if the parent is active in the hierarchy.
GameObject* SceneManager::Instantiate(const Prefab& prefab, Vector3 position, float rotationZ, GameObject* parent) {
    if (!prefab) {
        Log::Error("Instantiate called with an empty prefab");
        return nullptr;
    }
    MadeList list(*this);
    std::vector<Made>& made = list.made;
    GameObject* g = build(*prefab.spec, nullptr, made, 0);
    if (!g) return nullptr;
    g->transform().setLocalPosition(position);
    g->transform().setLocalRotationZ(rotationZ);
    applyFields(g, nullptr, made);
    if (parent) {
        auto self = detach(g);
        g->parent_ = parent;
        GameObject::appendTo(parent->children_, std::move(self));
        // Position and rotation were set as local values while the object was a root. Under a
        // parent they would mean something else, so they are set again as world values.
        g->transform().setPosition(position);
        g->transform().setRotationZ(rotationZ);
    }
    markPlaced(g);
    g->refreshActive(parent ? parent->activeInHierarchy_ : true);
    return g;
}

GameObject* SceneManager::Instantiate(std::string_view prefabName, Vector3 position, float rotationZ,
                                      GameObject* parent) {
    return Instantiate(GetPrefab(prefabName), position, rotationZ, parent);
}

// The object is placed from the start, so a component added to it later awakens at once if the
// object is active.
GameObject* SceneManager::createObject(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(app_, std::move(name));
    GameObject* raw = obj.get();
    raw->placed_ = true;
    raw->parent_ = parent;
    GameObject::appendTo(parent ? parent->children_ : roots_, std::move(obj));
    raw->refreshActive(parent ? parent->activeInHierarchy_ : true);
    return raw;
}

// A leading slash is optional. Inactive roots are passed over, and if a root of the right name
// lacks an active match, the search goes on to the next root of that name.
GameObject* SceneManager::find(std::string_view path) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name != head || !r->alive() || !r->activeInHierarchy_) continue;
        GameObject* o = slash == std::string_view::npos ? r.get() : r->FindChild(path.substr(slash + 1));
        if (o && o->activeInHierarchy_) return o;
    }
    return nullptr;
}

size_t SceneManager::objectCount() const {
    size_t n = 0;
    std::vector<const GameObject*> stack;
    for (auto& r : roots_) stack.push_back(r.get());
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        ++n;
        for (auto& ch : o->children_) stack.push_back(ch.get());
    }
    return n;
}

// A delayed destroy holds a Ref, since the object may go before its time, and does not mark it as
// queued until it is due. With a delay of 2 at time 10 it falls due at 12, and nextDelayedAt_
// drops to 12 if it was later.
void SceneManager::queueDestroy(GameObject* obj, float delay) {
    if (!obj || !obj->alive()) return;
    if (delay > 0) {
        delayed_.push_back({Ref<GameObject>(obj), app_.time().time + delay});
        nextDelayedAt_ = std::min(nextDelayedAt_, delayed_.back().at);
        return;
    }
    obj->destroyQueued_ = true;
    destroyQueue_.push_back({obj, obj->life(), false});
}

void SceneManager::queueDestroy(Component* c) {
    if (!c || !c->alive()) return;
    c->destroyQueued_ = true;
    relist(c);
    destroyQueue_.push_back({c, c->life(), true});
}

void SceneManager::dontDestroyOnLoad(GameObject* obj) {
    GameObject* root = obj;
    while (root->parent_) root = root->parent_;
    if (root != obj) Log::Warning("DontDestroyOnLoad only works for root objects; '{}' kept with its root", obj->name);
    root->persistent_ = true;
}

// The number given here fixes the component's place in every call list. During a build the owner
// is not placed yet, so Awake waits until the fields have been read.
void SceneManager::onComponentAttached(Component* c) {
    c->dispatchIndex_ = static_cast<uint32_t>(dispatch_.size());
    dispatch_.push_back(c);
    GameObject& g = c->gameObject();
    if (g.placed_ && g.activeInHierarchy_) awaken(c);
}

// Entries that left keep their number under the kGone bit, so the list stays sorted and can be
// searched with the bit masked off. With 3, 7 (gone) and 9, looking for 7 gives slot 1 and looking
// for 8 gives slot 2.
size_t SceneManager::findCall(CallList list, uint32_t index) const {
    const auto& ids = calls_[list].index;
    return static_cast<size_t>(std::lower_bound(ids.begin(), ids.end(), index, [](uint32_t a, uint32_t i) {
                                   return (a & ~kGone) < i;
                               }) - ids.begin());
}

// Gives the type's slot plus one, as 0 means the call is not shared. The mark is one byte: slot
// 254 gives 255, and a type that would need slot 255 gets 0.
uint8_t SceneManager::sharedMark(CallList list, const Component* c) {
    if (list != kLateCalls || !c->sharesLate_ || c->typeId_ == UINT32_MAX) return 0;
    size_t s = 0;
    while (s < sharedCalls_.size() && sharedCalls_[s].type != c->typeId_) ++s;
    if (s == sharedCalls_.size()) {
        if (s == UINT8_MAX) return 0;  // so many sharing types: the rest are simply called
        sharedCalls_.push_back({c->typeId_, 0});
    }
    return static_cast<uint8_t>(s + 1);
}

// Refreshes the mark of an entry already in the list. A component that is not listed needs
// nothing, since join works its mark out afresh.
void SceneManager::reshare(Component* c) {
    if (!(c->listed_ & (1u << kLateCalls))) return;
    calls_[kLateCalls].shared[findCall(kLateCalls, c->dispatchIndex_)] = sharedMark(kLateCalls, c);
}

void SceneManager::join(CallList list, Component* c) {
    auto& ids = calls_[list].index;
    auto& components = calls_[list].component;
    auto& shared = calls_[list].shared;
    const uint32_t index = c->dispatchIndex_;
    const uint8_t mark = sharedMark(list, c);
    // Mostly a new component, the last one made.
    if (ids.empty() || (ids.back() & ~kGone) < index) {
        ids.push_back(index);
        components.push_back(c);
        shared.push_back(mark);
        return;
    }
    // The append case above took every number larger than the last, so `at` is a valid slot. With
    // 2, 5 (gone) and 8, joining 6 finds slot 2 and takes over slot 1 instead, which leaves 2, 6,
    // 8.
    const size_t at = findCall(list, index);
    // Its old entry, or a left one at its place or just before it, takes it without moving the rest; the one
    // before only if the running pass has yet to reach it (it would be passed over, coming later in the order).
    if ((ids[at] & ~kGone) == index || (ids[at] & kGone)) {
        ids[at] = index;
        components[at] = c;
        shared[at] = mark;
        --goneInCalls_[list];
        return;
    }
    if (at > 0 && (ids[at - 1] & kGone) && !(running_[list] && at - 1 <= cursor_[list])) {
        ids[at - 1] = index;
        components[at - 1] = c;
        shared[at - 1] = mark;
        --goneInCalls_[list];
        return;
    }
    ids.insert(ids.begin() + static_cast<long>(at), index);
    components.insert(components.begin() + static_cast<long>(at), c);
    shared.insert(shared.begin() + static_cast<long>(at), mark);
    // The insert pushed the running entry one slot on, so the cursor follows it. With the cursor
    // at 4 and an insert at 2, the running component is now at 5 and would otherwise be called a
    // second time.
    if (running_[list] && at <= cursor_[list]) ++cursor_[list];
}

void SceneManager::leave(CallList list, Component* c) {
    const size_t at = findCall(list, c->dispatchIndex_);
    dropCall(list, at);
}

// Works out from the component's flags which lists it belongs in and joins or leaves only those
// that differ. Call it after changing any of these flags; with nothing changed it does nothing.
void SceneManager::relist(Component* c) {
    uint8_t want = 0;
    if (c->awoken_ && c->enabled_ && c->ownerActive_ && c->alive()) {
        if (!c->started_) want = 1u << kStartCalls;
        else {
            // A base call noted as run, or one it rests from, is not listed.
            static_assert(Component::kBaseFixedUpdate << 1 == 1u << kFixedCalls &&
                          Component::kBaseUpdate << 1 == 1u << kUpdateCalls &&
                          Component::kBaseLateUpdate << 1 == 1u << kLateCalls);
            want = static_cast<uint8_t>(~(c->baseCalls_ | c->resting_) << 1) &
                   (1u << kFixedCalls | 1u << kUpdateCalls | 1u << kLateCalls);
        }
    }
    // The differing bits are the lists to touch. A component going from waiting for Start to fixed
    // and frame updates differs in three bits: it leaves one list and joins two.
    const uint8_t changed = want ^ c->listed_;
    if (!changed) return;
    c->listed_ = want;
    for (uint8_t l = 0; l < kCallLists; ++l)
        if (changed & (1u << l)) {
            if (want & (1u << l)) join(static_cast<CallList>(l), c);
            else leave(static_cast<CallList>(l), c);
        }
}

// Each flag is set before its callback, so a callback that leads back here does not run it twice.
// Awake runs even on a disabled component; it may also disable, deactivate or destroy it, so the
// conditions for OnEnable are tested afterwards.
void SceneManager::awaken(Component* c) {
    if (!c->awoken_) {
        c->awoken_ = true;
        relist(c);
        c->Awake();
    }
    if (c->enabled_ && !c->enabledCalled_ && c->gameObject().activeInHierarchy_ && c->alive()) {
        c->enabledCalled_ = true;
        c->OnEnable();
    }
}

// Callbacks may add components and so move the vector, hence the index and the size read afresh
// each time.
void SceneManager::onActivated(GameObject* obj) {
    for (size_t i = 0; i < obj->components_.size(); ++i) {
        Component* c = obj->components_[i].get();
        if (!obj->activeInHierarchy_) return;  // a callback turned the object off again
        if (c->alive()) awaken(c);
    }
}

// Scheduled work stops for every component here, enabled or not. OnDisable goes only to those that
// had OnEnable, which keeps the two in pairs.
void SceneManager::onDeactivated(GameObject* obj) {
    for (size_t i = 0; i < obj->components_.size(); ++i) {
        Component* c = obj->components_[i].get();
        app_.scheduler().stopAllOf(c);
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
    }
}

// Unlike deactivating the object, disabling a component leaves its scheduled work running.
void SceneManager::onComponentEnabledChanged(Component* c) {
    GameObject& g = c->gameObject();
    if (!g.placed_ || !g.activeInHierarchy_) return;
    if (c->enabled_) awaken(c);
    else if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
}

void SceneManager::attachRoot(std::unique_ptr<GameObject> obj) { GameObject::appendTo(roots_, std::move(obj)); }

// Hands ownership to the caller, so dropping the result frees the object and its subtree. It does
// not change parent_, and gives null if the object is not in its list.
std::unique_ptr<GameObject> SceneManager::detach(GameObject* obj) {
    auto& list = obj->parent_ ? obj->parent_->children_ : roots_;
    const size_t slot = obj->indexIn(list);
    if (slot == list.slots_.size()) return nullptr;
    return GameObject::takeFrom(list, slot);
}

// The loop counter is the list's own cursor, which join moves when it inserts behind it. A
// component that joins with a higher number during the pass still gets its Start in this pass.
void SceneManager::runStarts() {
    auto& components = calls_[kStartCalls].component;
    size_t& k = cursor_[kStartCalls];
    running_[kStartCalls] = true;
    for (k = 0; k < components.size(); ++k) {
        Component* c = components[k];
        if (!c) continue;
        // Must come before relist, which would otherwise keep the component waiting for Start.
        c->started_ = true;
        relist(c);  // from this list to the frame's calls
        c->Start();
    }
    running_[kStartCalls] = false;
}

// Calls the listed components in order, skipping holes. Of those sharing a mark, only the first
// reached is called in each pass; the pass number tells this without resetting anything between
// passes.
template <void (Component::*Call)()>
void SceneManager::runCalls(CallList list, uint8_t baseBit) {
    auto& components = calls_[list].component;
    const auto& shared = calls_[list].shared;
    const uint64_t pass = ++passes_[list];
    size_t& k = cursor_[list];
    running_[list] = true;
    for (k = 0; k < components.size(); ++k) {
        Component* c = components[k];
        if (!c) continue;
        const uint8_t mark = shared[k];
        if (mark && sharedCalls_[mark - 1].calledInPass == pass) continue;
        if (c->baseCalls_ & baseBit) {
            // The entry is dropped here without relist, so its bit is cleared by hand. Left set, a
            // later relist would try to remove an entry that is already gone.
            c->listed_ &= static_cast<uint8_t>(~(1u << list));
            dropCall(list, k);
        } else {
            if (mark) sharedCalls_[mark - 1].calledInPass = pass;
            (c->*Call)();
        }
    }
    running_[list] = false;
}

void SceneManager::runFixedUpdate() { runCalls<&Component::FixedUpdate>(kFixedCalls, Component::kBaseFixedUpdate); }
void SceneManager::runUpdate() { runCalls<&Component::Update>(kUpdateCalls, Component::kBaseUpdate); }
void SceneManager::runLateUpdate() { runCalls<&Component::LateUpdate>(kLateCalls, Component::kBaseLateUpdate); }

// Reaches disabled components too, as long as they have awoken.
void SceneManager::broadcastApplicationPause(bool paused) {
    for (size_t i = 0; i < dispatch_.size(); ++i)
        if (Component* c = dispatch_[i]; c && c->awoken_ && c->alive()) c->OnApplicationPause(paused);
}

void SceneManager::broadcastApplicationQuit() {
    for (size_t i = 0; i < dispatch_.size(); ++i)
        if (Component* c = dispatch_[i]; c && c->awoken_ && c->alive()) c->OnApplicationQuit();
}

// A component that never awoke gets no OnDestroy. Its dispatch_ slot is emptied, not erased,
// because the other components' numbers are positions in that list.
void SceneManager::teardownComponent(Component* c) {
    if (c->dead_) return;
    app_.scheduler().stopAllOf(c);
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    app_.scheduler().stopAllOf(c);  // OnDestroy may have started one
    c->markDead();
    relist(c);
    if (c->dispatchIndex_ < dispatch_.size() && dispatch_[c->dispatchIndex_] == c) {
        dispatch_[c->dispatchIndex_] = nullptr;
        ++deadInDispatch_;
    }
}

// Marks the object dead first, so a callback that leads back here ends at once. Parents go before
// children, and nothing is freed until the caller detaches the object.
void SceneManager::teardown(GameObject* obj) {
    if (obj->dead_) return;
    obj->markDead();
    for (auto& c : obj->components_) teardownComponent(c.get());
    for (size_t i = 0; i < obj->children_.size(); ++i) teardown(GameObject::placeIn(obj->children_, i));
}

// Callbacks that keep queuing destroys cannot hang the frame: after 64 rounds the rest stays
// queued for the next call.
void SceneManager::flushDestroys() {
    // Destroy callbacks may queue further destroys; keep going until none are left.
    for (int round = 0; round < 64 && !destroyQueue_.empty(); ++round) {
        // The round's queue trades places with the spare list, so neither gives its memory back every frame.
        std::vector<Queued> queue = std::exchange(destroyQueue_, std::move(spareQueue_));
        destroyQueue_.clear();
        for (auto& q : queue) {
            // An earlier entry may have freed this object, as when a parent is queued before its
            // child, so the life record is read before the pointer is touched.
            if (!q.life->alive) continue;
            if (q.isComponent) {
                auto* c = static_cast<Component*>(q.obj);
                teardownComponent(c);
                auto& list = c->gameObject().components_;
                std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
            } else {
                auto* g = static_cast<GameObject*>(q.obj);
                teardown(g);
                detach(g);  // frees the subtree
            }
        }
        queue.clear();
        spareQueue_ = std::move(queue);
    }
}

// Due delays are queued first so that they go with this frame's destroys. Compaction comes last,
// when no pass over the call lists is running whose cursor it could upset.
void SceneManager::processEndOfFrame() {
    double now = app_.time().time;
    // Until the first delayed destroy is due the list is left alone (it only drops entries already gone).
    if (now >= nextDelayedAt_) runDelayed(now);
    flushDestroys();
    if (!pendingScene_.empty()) {
        // The request is taken out before loading, so a LoadScene called from an Awake or a
        // listener of the new scene is kept for the next frame.
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        loadSceneNow(name);
        flushDestroys();
    }
    compactDispatch();
    if (roots_.holes_) GameObject::squeeze(roots_);  // readers of the roots by place (traces) go straight to them
}

// Finds the next due time anew from the entries that stay. With entries at 5, 8 and 12 and a time
// of 8, two are queued and the next due time is 12.
void SceneManager::runDelayed(double now) {
    nextDelayedAt_ = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < delayed_.size();) {
        if (!delayed_[i].obj) {
            delayed_.erase(delayed_.begin() + static_cast<long>(i));
        } else if (now >= delayed_[i].at) {
            GameObject* g = delayed_[i].obj.get();
            delayed_.erase(delayed_.begin() + static_cast<long>(i));
            queueDestroy(g, 0);
        } else {
            nextDelayedAt_ = std::min(nextDelayedAt_, delayed_[i].at);
            ++i;
        }
    }
}

// A list is squeezed once its holes pass both a minimum count and a quarter of its size: 65 holes
// in 259 dispatch slots are enough, 65 in 260 are not.
void SceneManager::compactDispatch() {
    // Holes cost the lists nothing but a skip: squeeze them out only once they are a good part of the whole.
    if (deadInDispatch_ > 64 && deadInDispatch_ * 4 > dispatch_.size()) {
        uint32_t kept = 0;
        for (size_t i = 0; i < dispatch_.size(); ++i)
            if (Component* c = dispatch_[i]) {
                // Renumbering keeps the order, so the call lists stay sorted. They still hold the
                // old numbers, though, so all of them must be rewritten straight after, however
                // few holes they have.
                c->dispatchIndex_ = kept;
                dispatch_[kept++] = c;
            }
        dispatch_.resize(kept);
        deadInDispatch_ = 0;
        for (size_t l = 0; l < kCallLists; ++l) squeezeCalls(static_cast<CallList>(l), true);
        return;
    }
    for (size_t l = 0; l < kCallLists; ++l)
        if (goneInCalls_[l] > 16 && goneInCalls_[l] * 4 > calls_[l].size()) squeezeCalls(static_cast<CallList>(l), false);
}

// Works in place, as `out` never passes `k`. The three arrays are parallel and must be moved and
// cut together.
void SceneManager::squeezeCalls(CallList list, bool renumbered) {
    Calls& calls = calls_[list];
    size_t out = 0;
    for (size_t k = 0; k < calls.size(); ++k)
        if (Component* c = calls.component[k]) {
            // An entry not left is a live component's, which has its new place once dispatch_ is renumbered.
            calls.index[out] = renumbered ? c->dispatchIndex_ : calls.index[k];
            calls.component[out] = c;
            calls.shared[out++] = calls.shared[k];
        }
    calls.index.resize(out);
    calls.component.resize(out);
    calls.shared.resize(out);
    goneInCalls_[list] = 0;
}

}  // namespace bw
