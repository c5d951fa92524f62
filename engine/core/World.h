#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/core/ActiveList.h"
#include "engine/core/BehaviourList.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/StandIn.h"
#include "engine/core/Time.h"
#include "engine/core/WorldSystem.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class AssetDatabase;
class SceneAsset;
class SceneCloner;

// The running game: the objects of the loaded scene and those kept across loads, the frame
// loop with its lifecycle, time, and the scene list. Tests make one per case; the game makes one.
class World {
 public:
  explicit World(AssetDatabase& assets);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  AssetDatabase& assets() const { return assets_; }

  Time time;
  Screen screen;
  Input input;
  RenderSettings renderSettings;

  // --- objects ---
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);

  // Deep-copies the original's hierarchy into the scene; references inside it point at the
  // copies, references outside it are kept. Awake runs for the copies before this returns.
  // Without a parent the copy keeps the original's world placement.
  GameObject* Instantiate(const GameObject& original);
  GameObject* Instantiate(const GameObject& original, Transform* parent,
                          bool instantiateInWorldSpace = false);
  GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  // The same, with compact instances of the stand-ins' originals copied from the stand-ins.
  GameObject* Instantiate(const GameObject& original, std::span<const StandIn> standIns);
  // The same, returning the copy's component that matches the original component.
  template <class T>
  T* Instantiate(const T& original) {
    return Matching(original, Instantiate(original.gameObject()));
  }
  template <class T>
  T* Instantiate(const T& original, std::span<const StandIn> standIns) {
    return Matching(original, Instantiate(original.gameObject(), standIns));
  }
  template <class T>
  T* Instantiate(const T& original, Transform* parent, bool instantiateInWorldSpace = false) {
    return Matching(original, Instantiate(original.gameObject(), parent, instantiateInWorldSpace));
  }
  template <class T>
  T* Instantiate(const T& original, Vector3 position, Quaternion rotation,
                 Transform* parent = nullptr) {
    return Matching(original, Instantiate(original.gameObject(), position, rotation, parent));
  }

  // Deferred to the end of the frame. A game object goes with its children.
  void Destroy(Object* object);
  // At once; for tools, not for play.
  void DestroyImmediate(Object* object);
  // The object's root survives scene loads from now on.
  void DontDestroyOnLoad(GameObject& object);

  // Hierarchy order: roots in order, each object before its children.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;
  GameObject* FindWithTag(std::string_view tag) const;
  void FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
  // An active object by name, or by a path of names from a root ("Canvas/Start Button").
  GameObject* Find(std::string_view nameOrPath) const;
  // Visits objects in hierarchy order until `visit` returns false; allocates nothing (the game
  // looks things up during play). Objects pending destruction are skipped.
  template <class F>
  void ForEachInHierarchy(const F& visit, bool includeInactive = false) const;

  const Transform::ChildList& roots() const { return roots_; }
  std::size_t objectCount() const { return objects_.size(); }

  // --- scenes ---
  void SetBuildScenes(std::vector<std::string> assetPaths);
  const std::vector<std::string>& buildScenes() const { return buildScenes_; }
  // Single mode: at the end of the frame every object not kept across loads is destroyed,
  // then the scene is created afresh.
  void LoadScene(int buildIndex);
  // Loads at once (start-up and tests). False when the index or the asset is bad.
  bool LoadSceneNow(int buildIndex);
  int activeSceneBuildIndex() const { return activeScene_; }
  int sceneLoadCount() const { return sceneLoadCount_; }

  // --- frame ---
  // One frame: input; the systems' early update (UI events); pending Starts, so that a
  // behaviour's Start also precedes its first FixedUpdate; the fixed steps (FixedUpdate, then
  // the systems' fixed step: fixed-step routines, the physics step and its trigger events);
  // the Starts of behaviours created during them; Update, then the systems' update
  // (animation, per-frame routines, tweens); LateUpdate, then the systems' late update (UI
  // layout); the destroy queue; a pending scene load.
  void Step(float unscaledDeltaTime);

  // Systems take their place by SystemOrder, whatever the order they are added in; systems of
  // the same order keep the order they came in.
  template <class T>
  T& AddSystem(std::unique_ptr<T> system) {
    T& ref = *system;
    InsertSystem(std::move(system));
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    // Systems are never taken out before the world goes, so a system found stays found; the
    // lookups made every frame (physics queries) then cost a short scan without casts.
    const std::type_info* type = &typeid(T);
    for (const auto& [known, system] : systemLookup_) {
      if (known == type) return static_cast<T*>(system);
    }
    for (const auto& s : systems_) {
      if (auto* typed = dynamic_cast<T*>(s.get())) {
        // Bounded, should a type's type_info ever not be unique (it then only misses the
        // shortcut).
        if (systemLookup_.size() < 4 * systems_.size()) systemLookup_.emplace_back(type, typed);
        return typed;
      }
    }
    return nullptr;
  }
  // In the order their hooks run.
  const std::vector<std::unique_ptr<WorldSystem>>& systems() const { return systems_; }

  // Hands every transform whose world placement changed since the last drain and whose moves
  // are watched (Transform::WatchMoves) to `visit`, once each, with its world placement up to
  // date. Transforms moved by `visit` itself wait for the next drain.
  template <class F>
  void DrainMovedTransforms(const F& visit);
  bool anyMovedTransforms() const { return !movedTransforms_.empty(); }

  // The enabled, active components of a type that keeps such a list (see ActiveList).
  template <class T>
  ActiveList<T>& Active() const {
    std::size_t index = ActiveList<T>::TypeIndex();
    if (index >= activeLists_.size()) activeLists_.resize(index + 1);
    if (!activeLists_[index]) activeLists_[index] = std::make_unique<ActiveList<T>>();
    return static_cast<ActiveList<T>&>(*activeLists_[index]);
  }

  // How many behaviours each hook runs over this frame (for tests and the benchmarks).
  std::size_t updateListSize() const { return updates_.size(); }
  std::size_t lateUpdateListSize() const { return lateUpdates_.size(); }
  std::size_t fixedUpdateListSize() const { return fixedUpdates_.size(); }
  std::size_t startListSize() const { return pendingStart_.size(); }

  // Internal to the engine: component bookkeeping.
  void RegisterComponent(Component& component);
  void AwakeComponent(Component& component);
  void AttachRoot(Transform& transform);
  void DetachRoot(Transform& transform);
  // Puts a behaviour into the hook lists it is due in, and out of the others: after a start,
  // an enable or disable, a destruction or a change of SetUpdating.
  void Relist(Behaviour& behaviour);
  // Puts an awoken behaviour that has not started on the list of those to start.
  void QueueStart(Behaviour& behaviour);

 private:
  friend class Transform;
  friend class GameObject;

  template <class T>
  static T* Matching(const T& original, GameObject* copy);
  static Component* MatchingComponent(const Component& original, GameObject* copy);

  void InsertSystem(std::unique_ptr<WorldSystem> system);
  void ObjectDeactivated(GameObject& object);
  // Runs `hook` on every system in order. A hook may add a system (its first use): the new one
  // takes its place, and the walk goes on after the system that was running.
  template <class Hook>
  void RunSystems(const Hook& hook);

  GameObject* InstantiateDetached(const GameObject& original,
                                  std::span<const StandIn> standIns = {});
  // The world keeps one cloner, and the lists of one walk of AwakeHierarchy per nesting level
  // (an Awake may instantiate), between copies: copying a template during play then allocates
  // nothing. Lists a load grew far past what play needs are not kept.
  std::unique_ptr<SceneCloner> LendCloner();
  void TakeBackCloner(std::unique_ptr<SceneCloner> cloner);
  void AwakeHierarchy(GameObject& root);
  void RunPendingStarts();
  // At the end of a frame after objects were copied in or destroyed: gives back the room a
  // load or an unload left in the frame's work lists.
  void TrimLoadLists();
  void RunFixedStep();
  void FlushDestroyQueue();
  void DestroyNow(std::vector<GameObject*>& objects, std::vector<Component*>& components);
  void InstantiateScene(const SceneAsset& scene);
  // After a copy from `first` on: a level adds its objects by the ten thousand, and the list's
  // doubling would leave up to as many places again unused while the level is played.
  void FitObjectList(std::size_t first);
  void UnloadScene();

  template <class F>
  static bool VisitSubtree(Transform& t, const F& visit, bool includeInactive);

  // The room the frame's work lists keep for what play adds and takes away from frame to frame.
  static constexpr std::size_t ROOM = 256;

  AssetDatabase& assets_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  Transform::ChildList roots_;
  BehaviourList updates_;
  BehaviourList lateUpdates_;
  BehaviourList fixedUpdates_;
  std::uint64_t nextSerial_ = 1;
  mutable std::vector<std::unique_ptr<ActiveListBase>> activeLists_;
  std::vector<Transform*> movedTransforms_;
  std::vector<Transform*> movedBatch_;
  std::vector<GameObject*> doomed_;
  std::vector<GameObject*> subtreeRoots_;
  std::vector<Transform*> walk_;
  std::vector<GameObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  std::vector<Behaviour*> pendingStart_;
  std::vector<Behaviour*> startBatch_;
  std::vector<Object*> destroyBatch_;
  std::vector<Object*> destroyQueue_;
  std::vector<std::unique_ptr<WorldSystem>> systems_;
  mutable std::vector<std::pair<const std::type_info*, WorldSystem*>> systemLookup_;
  std::vector<std::string> buildScenes_;
  std::unique_ptr<SceneCloner> spareCloner_;
  struct AwakeWalk {
    std::vector<GameObject*> order;
    std::vector<Transform*> stack;
  };
  std::vector<std::unique_ptr<AwakeWalk>> awakeWalks_;
  std::size_t awakeDepth_ = 0;
  // While a large batch of objects is destroyed: their behaviours leave the hook lists in one
  // pass at the end instead of one by one.
  bool unlistingDoomed_ = false;
  bool trimDue_ = false;
  // While DestroyNow takes objects down (their OnDestroy may ask for more).
  bool destroying_ = false;
  int pendingScene_ = -1;
  int activeScene_ = -1;
  int sceneLoadCount_ = 0;
  double timeAsDouble_ = 0;
  double fixedTimeAsDouble_ = 0;
  double fixedAccumulator_ = 0;
};

template <class F>
void World::DrainMovedTransforms(const F& visit) {
  if (movedTransforms_.empty()) return;
  movedBatch_.swap(movedTransforms_);
  for (Transform* t : movedBatch_) {
    t->moveQueued_ = false;
    // Brings it up to date, so that its next move queues it again.
    t->Placement();
  }
  for (Transform* t : movedBatch_) {
    if (t->movesWatched()) visit(*t);
  }
  movedBatch_.clear();
}

template <class T>
T* World::Matching(const T& original, GameObject* copy) {
  return static_cast<T*>(MatchingComponent(original, copy));
}

template <class F>
bool World::VisitSubtree(Transform& t, const F& visit, bool includeInactive) {
  GameObject& object = t.gameObject();
  if (object.destroyPending()) return true;
  if (!includeInactive && !object.activeSelf()) return true;
  if (!visit(object)) return false;
  // Children by index: hierarchies are shallow, and a visitor never restructures them.
  const auto& children = t.children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!VisitSubtree(*children[i], visit, includeInactive)) return false;
  }
  return true;
}

template <class F>
void World::ForEachInHierarchy(const F& visit, bool includeInactive) const {
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (!VisitSubtree(*roots_[i], visit, includeInactive)) return;
  }
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
  T* result = nullptr;
  ForEachInHierarchy(
      [&](GameObject& object) {
        result = object.GetComponent<T>();
        return result == nullptr;
      },
      includeInactive);
  return result;
}

template <class T>
void World::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
  ForEachInHierarchy(
      [&](GameObject& object) {
        object.GetComponents<T>(out);
        return true;
      },
      includeInactive);
}

}  // namespace engine
