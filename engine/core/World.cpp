#include "engine/core/World.h"

#include <algorithm>
#include <cassert>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneAsset.h"
#include "engine/core/SceneCloner.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

// Destroy takes an object's children with it at the end of the frame.
bool GoingWithAnAncestor(const GameObject& object) {
  for (const Transform* t = object.transform().parent(); t; t = t->parent()) {
    if (t->gameObject().destroyPending()) return true;
  }
  return false;
}

}  // namespace

World::World(AssetDatabase& assets) : assets_(assets) {
  // Room for what play adds and takes away from frame to frame (effects, flying notes, keys
  // starting to fade), made now rather than the first time each happens.
  for (auto* list : {&destroyQueue_, &destroyBatch_}) list->reserve(ROOM);
  for (auto* list : {&doomed_, &subtreeRoots_, &destroyObjects_}) list->reserve(ROOM);
  for (auto* list : {&movedTransforms_, &movedBatch_, &walk_}) list->reserve(ROOM);
  roots_.reserve(ROOM);
  for (auto* list : {&pendingStart_, &startBatch_}) list->reserve(ROOM);
  destroyComponents_.reserve(ROOM);
  systemLookup_.reserve(4 * 16);
  for (auto* list : {&updates_, &lateUpdates_, &fixedUpdates_}) list->Reserve(ROOM);
}

World::~World() {
  std::vector<GameObject*> everything;
  for (const auto& object : objects_) everything.push_back(object.get());
  std::vector<Component*> none;
  DestroyNow(everything, none);
  systems_.clear();
}

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(std::move(name), this));
  GameObject* object = objects_.back().get();
  RegisterComponent(object->transform());
  if (parent) {
    object->transform().parent_ = parent;
    parent->children_.push_back(&object->transform());
    object->RefreshActiveInHierarchy();
  } else {
    AttachRoot(object->transform());
  }
  return object;
}

void World::RegisterComponent(Component& component) {
  component.Slot();  // see GameObject's constructor
  if (!component.isBehaviour_) return;
  auto& behaviour = static_cast<Behaviour&>(component);
  behaviour.serial_ = nextSerial_++;
  const TypeRegistry::Entry* entry = TypeRegistry::Global().FindByType(typeid(behaviour));
  behaviour.callbacks_ = entry ? entry->callbacks : Behaviour::ALL_CALLBACKS;
}

void World::Relist(Behaviour& b) {
  if (unlistingDoomed_ && b.gameObject().deleting_) return;  // see DestroyNow
  bool due = b.started_ && b.enableSent_ && b.enabled_ && !b.destroyPending_ &&
             b.gameObject().activeInHierarchy();
  // Most calls change nothing (a behaviour waking before its Start, or leaving lists it was
  // never on); the behaviour's own bits say so without searching the lists.
  auto place = [&](BehaviourList& list, std::uint8_t callback, bool wanted) {
    const bool in = due && wanted && (b.callbacks_ & callback);
    if (in == ((b.listed_ & callback) != 0)) return;
    if (in) {
      list.Add(b);
      b.listed_ |= callback;
    } else {
      list.Remove(b);
      b.listed_ &= static_cast<std::uint8_t>(~callback);
    }
  };
  place(updates_, Behaviour::UPDATE, b.updating_);
  place(lateUpdates_, Behaviour::LATE_UPDATE, true);
  place(fixedUpdates_, Behaviour::FIXED_UPDATE, true);
}

void World::AwakeComponent(Component& component) {
  if (component.awoken_ || component.destroyPending_) return;
  GameObject& object = component.gameObject();
  if (!object.activeInHierarchy()) return;
  component.awoken_ = true;
  component.Awake();
  // Destroyed in its own Awake, or on an object already being destroyed: OnDestroy is all
  // that follows.
  if (component.destroyPending_ || object.destroyPending_) return;
  auto* behaviour = component.isBehaviour_ ? static_cast<Behaviour*>(&component) : nullptr;
  bool enabled = !behaviour || behaviour->enabled_;
  if (enabled && object.activeInHierarchy()) component.SendEnable();
  if (behaviour) QueueStart(*behaviour);
}

void World::QueueStart(Behaviour& behaviour) {
  if (behaviour.started_ || behaviour.startQueued_ || !behaviour.awoken_) return;
  behaviour.startQueued_ = true;
  pendingStart_.push_back(&behaviour);
}

void World::AttachRoot(Transform& transform) { roots_.push_back(&transform); }

void World::DetachRoot(Transform& transform) {
  auto found = std::find(roots_.begin(), roots_.end(), &transform);
  if (found != roots_.end()) roots_.erase(found);
}

// --- systems ---

void World::InsertSystem(std::unique_ptr<WorldSystem> system) {
  const SystemOrder order = system->order();
  auto place = std::find_if(systems_.begin(), systems_.end(),
                            [order](const auto& s) { return s->order() > order; });
  systems_.insert(place, std::move(system));
}

template <class Hook>
void World::RunSystems(const Hook& hook) {
  for (std::size_t s = 0; s < systems_.size(); ++s) {
    WorldSystem* running = systems_[s].get();
    hook(*running);
    // Systems are only ever inserted, so the one that ran may have moved further on.
    while (systems_[s].get() != running) ++s;
  }
}

void World::ObjectDeactivated(GameObject& object) {
  RunSystems([&](WorldSystem& s) { s.OnObjectDeactivated(object); });
}

// --- instantiation ---

std::unique_ptr<SceneCloner> World::LendCloner() {
  if (!spareCloner_) return std::make_unique<SceneCloner>(*this);
  spareCloner_->Reset();
  return std::move(spareCloner_);
}

void World::TakeBackCloner(std::unique_ptr<SceneCloner> cloner) {
  if (!spareCloner_ && cloner->roomHeld() <= 16 * ROOM) spareCloner_ = std::move(cloner);
}

void World::FitObjectList(std::size_t first) {
  // Only after a copy the size of a level: copies made in play stay within the room kept here,
  // so that they never move the list.
  if (objects_.size() - first <= 4 * ROOM) return;
  if (objects_.capacity() - objects_.size() <= 4 * ROOM) return;
  std::vector<std::unique_ptr<GameObject>> fitted;
  fitted.reserve(objects_.size() + 4 * ROOM);
  for (auto& object : objects_) fitted.push_back(std::move(object));
  objects_.swap(fitted);
}

GameObject* World::InstantiateDetached(const GameObject& original,
                                       std::span<const StandIn> standIns) {
  trimDue_ = true;
  std::unique_ptr<SceneCloner> cloner = LendCloner();
  cloner->SetStandIns(standIns);
  std::size_t first = objects_.size();
  GameObject* copy = cloner->CloneHierarchy(original, nullptr, objects_);
  cloner->CopyFields();
  TakeBackCloner(std::move(cloner));
  FitObjectList(first);
  for (std::size_t i = first; i < objects_.size(); ++i) {
    for (const auto& component : objects_[i]->components_) RegisterComponent(*component);
  }
  copy->SetName(original.name() + "(Clone)");
  return copy;
}

void World::AwakeHierarchy(GameObject& root) {
  if (awakeWalks_.size() <= awakeDepth_) awakeWalks_.push_back(std::make_unique<AwakeWalk>());
  AwakeWalk& walk = *awakeWalks_[awakeDepth_];
  ++awakeDepth_;
  std::vector<GameObject*>& order = walk.order;
  std::vector<Transform*>& stack = walk.stack;
  order.clear();
  stack.assign(1, &root.transform());
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    order.push_back(&t->gameObject());
    for (auto it = t->children_.rbegin(); it != t->children_.rend(); ++it) stack.push_back(*it);
  }
  for (GameObject* object : order) {
    auto& components = object->components_;
    for (std::size_t i = 0; i < components.size(); ++i) AwakeComponent(*components[i]);
  }
  --awakeDepth_;
  if (order.capacity() > 4 * ROOM) {
    std::vector<GameObject*>().swap(order);
    std::vector<Transform*>().swap(stack);
  }
}

GameObject* World::Instantiate(const GameObject& original) {
  return Instantiate(original, std::span<const StandIn>());
}

GameObject* World::Instantiate(const GameObject& original, std::span<const StandIn> standIns) {
  Vector3 position = original.transform().position();
  Quaternion rotation = original.transform().rotation();
  GameObject* copy = InstantiateDetached(original, standIns);
  copy->transform().localPosition_ = position;
  copy->transform().localRotation_ = rotation;
  copy->transform().MarkWorldStale();
  AttachRoot(copy->transform());
  AwakeHierarchy(*copy);
  return copy;
}

GameObject* World::Instantiate(const GameObject& original, Transform* parent,
                               bool instantiateInWorldSpace) {
  if (!parent) return Instantiate(original);
  assert(parent->gameObject().world() == this);
  Vector3 position = original.transform().position();
  Quaternion rotation = original.transform().rotation();
  GameObject* copy = InstantiateDetached(original);
  copy->transform().parent_ = parent;
  parent->children_.push_back(&copy->transform());
  copy->RefreshActiveInHierarchy();
  if (instantiateInWorldSpace) copy->transform().SetPositionAndRotation(position, rotation);
  AwakeHierarchy(*copy);
  return copy;
}

GameObject* World::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                               Transform* parent) {
  GameObject* copy = InstantiateDetached(original);
  if (parent) {
    assert(parent->gameObject().world() == this);
    copy->transform().parent_ = parent;
    parent->children_.push_back(&copy->transform());
    copy->RefreshActiveInHierarchy();
  } else {
    AttachRoot(copy->transform());
  }
  copy->transform().SetPositionAndRotation(position, rotation);
  AwakeHierarchy(*copy);
  return copy;
}

Component* World::MatchingComponent(const Component& original, GameObject* copy) {
  // The original's object is the copied root; the component sits at the same index.
  const auto& from = original.gameObject().components_;
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (from[i].get() == &original) {
      return i < copy->components_.size() ? copy->components_[i].get() : nullptr;
    }
  }
  return nullptr;
}

// --- destruction ---

void World::Destroy(Object* object) {
  if (!object) return;
  if (auto* gameObject = dynamic_cast<GameObject*>(object)) {
    if (gameObject->isAsset()) {
      Log::Error("destroying a template (" + gameObject->name() + ") is not allowed");
      return;
    }
    if (gameObject->destroyPending_) return;
    gameObject->destroyPending_ = true;
  } else if (auto* component = dynamic_cast<Component*>(object)) {
    if (!component->InWorld()) {
      Log::Error("destroying a template's component is not allowed");
      return;
    }
    if (dynamic_cast<Transform*>(component)) {
      Log::Error("a Transform goes only with its game object; destroy the object instead");
      return;
    }
    if (component->destroyPending_) return;
    component->destroyPending_ = true;
    if (component->isBehaviour_) Relist(static_cast<Behaviour&>(*component));
  } else {
    Log::Error("only game objects and components of the scene can be destroyed");
    return;
  }
  destroyQueue_.push_back(object);
}

void World::DestroyImmediate(Object* object) {
  // Only this object goes now: what Destroy queued earlier in the frame keeps its place at the
  // end of the frame. Asked for from an OnDestroy while objects are being taken down, it waits
  // in the queue like a Destroy: for the flush under way, or for the end of the frame.
  Destroy(object);
  if (!object || destroying_) return;
  auto queued = std::find(destroyQueue_.begin(), destroyQueue_.end(), object);
  if (queued == destroyQueue_.end()) return;  // refused, with its message
  destroyQueue_.erase(queued);
  std::vector<GameObject*> objects;
  std::vector<Component*> components;
  if (auto* gameObject = dynamic_cast<GameObject*>(object)) {
    objects.push_back(gameObject);
  } else {
    components.push_back(static_cast<Component*>(object));
  }
  DestroyNow(objects, components);
}

void World::DontDestroyOnLoad(GameObject& object) {
  if (object.isAsset()) return;
  object.transform().root().gameObject().dontDestroyOnLoad_ = true;
}

void World::FlushDestroyQueue() {
  std::vector<GameObject*>& objects = destroyObjects_;
  std::vector<Component*>& components = destroyComponents_;
  while (!destroyQueue_.empty()) {
    destroyBatch_.swap(destroyQueue_);
    objects.clear();
    components.clear();
    for (Object* queued : destroyBatch_) {
      if (auto* gameObject = dynamic_cast<GameObject*>(queued)) {
        objects.push_back(gameObject);
      } else {
        components.push_back(static_cast<Component*>(queued));
      }
    }
    destroyBatch_.clear();
    DestroyNow(objects, components);
  }
  objects.clear();
  components.clear();
}

void World::DestroyNow(std::vector<GameObject*>& objects, std::vector<Component*>& components) {
  trimDue_ = true;
  // Whole subtrees go, each object once. The scratch lists are members: destruction happens
  // during play (effects, flying notes), and a frame allocates nothing.
  // The scratch lists are not for two at once.
  assert(!destroying_);
  destroying_ = true;
  std::vector<GameObject*>& doomed = doomed_;
  std::vector<GameObject*>& subtreeRoots = subtreeRoots_;
  doomed.clear();
  subtreeRoots.clear();
  for (GameObject* object : objects) {
    if (object->deleting_) continue;
    subtreeRoots.push_back(object);
    std::vector<Transform*>& stack = walk_;
    stack.clear();
    stack.push_back(&object->transform());
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      GameObject& each = t->gameObject();
      if (each.deleting_) continue;
      each.deleting_ = true;
      each.destroyPending_ = true;
      doomed.push_back(&each);
      for (Transform* child : t->children_) stack.push_back(child);
    }
  }
  std::erase_if(components, [](Component* c) { return c->gameObject().deleting_; });

  auto farewell = [](Component* c) {
    if (!c->awoken_) return;
    c->SendDisable();
    c->OnDestroy();
  };
  // A scene unload takes thousands of objects at once: taking each behaviour out of the sorted
  // hook lists by itself shifts the lists' tails once per behaviour. Above a few dozen objects
  // the lists are swept once instead, when nothing is running over them (DestroyImmediate
  // from an Update keeps the one-by-one way, which keeps the running list's place).
  constexpr std::size_t BATCH = 64;
  const bool wasUnlisting = unlistingDoomed_;
  const bool sweep = doomed.size() >= BATCH && !updates_.running() && !lateUpdates_.running() &&
                     !fixedUpdates_.running();
  if (sweep) unlistingDoomed_ = true;
  for (GameObject* object : doomed) {
    for (std::size_t i = 0; i < object->components_.size(); ++i) {
      Component* c = object->components_[i].get();
      c->destroyPending_ = true;
      farewell(c);
    }
    RunSystems([&](WorldSystem& s) { s.OnObjectDestroyed(*object); });
  }
  for (Component* c : components) farewell(c);

  auto dying = [](const Behaviour* b) {
    return b->destroyPending_ && (b->gameObject().deleting_ || b->removing_);
  };
  for (Component* c : components) c->removing_ = true;
  // OnDisable took the behaviours out of the hook lists; one never enabled was never in them.
  auto leave = [this](Component* c) {
    if (c->isBehaviour_) Relist(static_cast<Behaviour&>(*c));
  };
  if (sweep) {
    auto doomedBehaviour = [](Behaviour& b) {
      if (!b.gameObject().deleting_) return false;
      b.listed_ = 0;
      return true;
    };
    for (BehaviourList* list : {&updates_, &lateUpdates_, &fixedUpdates_}) {
      list->RemoveWhere(doomedBehaviour);
    }
    unlistingDoomed_ = wasUnlisting;
  } else {
    for (GameObject* object : doomed) {
      for (const auto& c : object->components_) leave(c.get());
    }
  }
  for (Component* c : components) leave(c);
  if (!pendingStart_.empty()) std::erase_if(pendingStart_, dying);
  if (!startBatch_.empty()) std::erase_if(startBatch_, dying);
  if (!movedTransforms_.empty()) {
    std::erase_if(movedTransforms_, [](const Transform* t) { return t->gameObject().deleting_; });
  }

  for (GameObject* root : subtreeRoots) {
    Transform* t = &root->transform();
    if (t->parent_ && !t->parent_->gameObject().deleting_) {
      auto& siblings = t->parent_->children_;
      siblings.erase(std::find(siblings.begin(), siblings.end(), t));
    }
  }
  roots_.EraseIf([](Transform* t) { return t->gameObject().deleting_; });
  for (Component* c : components) c->gameObject().RemoveComponent(c);
  if (!doomed.empty()) std::erase_if(objects_, [](const auto& object) { return object->deleting_; });
  doomed.clear();
  subtreeRoots.clear();
  destroying_ = false;
}

// --- finding ---

GameObject* World::FindWithTag(std::string_view tag) const {
  GameObject* result = nullptr;
  ForEachInHierarchy(
      [&](GameObject& object) {
        if (object.tag == tag) result = &object;
        return result == nullptr;
      },
      false);
  return result;
}

void World::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  ForEachInHierarchy(
      [&](GameObject& object) {
        if (object.tag == tag) out.push_back(&object);
        return true;
      },
      false);
}

GameObject* World::Find(std::string_view nameOrPath) const {
  std::size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    std::string_view rootName = nameOrPath.substr(0, slash);
    for (Transform* root : roots_) {
      GameObject& object = root->gameObject();
      if (object.name() != rootName || !object.activeSelf() || object.destroyPending_) continue;
      Transform* found = root->Find(nameOrPath.substr(slash + 1));
      if (found && found->gameObject().activeInHierarchy()) return &found->gameObject();
    }
    return nullptr;
  }
  GameObject* result = nullptr;
  ForEachInHierarchy(
      [&](GameObject& object) {
        if (object.name() == nameOrPath) result = &object;
        return result == nullptr;
      },
      false);
  return result;
}

// --- scenes ---

void World::SetBuildScenes(std::vector<std::string> assetPaths) {
  buildScenes_ = std::move(assetPaths);
}

void World::LoadScene(int buildIndex) { pendingScene_ = buildIndex; }

bool World::LoadSceneNow(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildScenes_.size())) {
    Log::Error("no scene with build index " + std::to_string(buildIndex));
    return false;
  }
  const SceneAsset* scene = assets_.Load<SceneAsset>(buildScenes_[buildIndex]);
  if (!scene) {
    Log::Error("scene " + buildScenes_[buildIndex] + " could not be loaded");
    return false;
  }
  UnloadScene();
  InstantiateScene(*scene);
  activeScene_ = buildIndex;
  ++sceneLoadCount_;
  FlushDestroyQueue();
  return true;
}

void World::UnloadScene() {
  RunSystems([&](WorldSystem& s) { s.BeforeSceneUnload(*this); });
  FlushDestroyQueue();
  std::vector<GameObject*> leaving;
  for (Transform* root : roots_) {
    if (!root->gameObject().dontDestroyOnLoad_) leaving.push_back(&root->gameObject());
  }
  std::vector<Component*> none;
  DestroyNow(leaving, none);
  FlushDestroyQueue();
}

void World::InstantiateScene(const SceneAsset& scene) {
  trimDue_ = true;
  std::unique_ptr<SceneCloner> cloner = LendCloner();
  std::size_t first = objects_.size();
  std::vector<GameObject*> created;
  for (const GameObject* root : scene.roots()) {
    created.push_back(cloner->CloneHierarchy(*root, nullptr, objects_));
  }
  cloner->CopyFields();
  TakeBackCloner(std::move(cloner));
  FitObjectList(first);
  for (std::size_t i = first; i < objects_.size(); ++i) {
    for (const auto& component : objects_[i]->components_) RegisterComponent(*component);
  }
  for (GameObject* root : created) AttachRoot(root->transform());
  renderSettings = scene.renderSettings;
  for (GameObject* root : created) {
    if (!root->deleting_) AwakeHierarchy(*root);
  }
}

// --- frame ---

void World::Step(float unscaledDeltaTime) {
  time.frameCount += 1;
  time.unscaledDeltaTime = unscaledDeltaTime;
  time.unscaledTime += unscaledDeltaTime;
  float scaled = std::min(unscaledDeltaTime, time.maximumDeltaTime) * time.timeScale;
  timeAsDouble_ += scaled;
  time.deltaTime = scaled;
  time.time = static_cast<float>(timeAsDouble_);

  input.BeginFrame(*this);
  RunSystems([&](WorldSystem& s) { s.EarlyUpdate(*this); });
  RunPendingStarts();
  fixedAccumulator_ += scaled;
  // A small tolerance keeps a 0.02 s step from slipping a frame through rounding.
  while (time.fixedDeltaTime > 0 && fixedAccumulator_ >= time.fixedDeltaTime - 1e-6) {
    fixedAccumulator_ -= time.fixedDeltaTime;
    fixedTimeAsDouble_ += time.fixedDeltaTime;
    RunFixedStep();
  }

  RunPendingStarts();
  updates_.Run([](Behaviour& b) { b.Update(); });
  RunSystems([&](WorldSystem& s) { s.Update(*this); });
  lateUpdates_.Run([](Behaviour& b) { b.LateUpdate(); });
  RunSystems([&](WorldSystem& s) { s.LateUpdate(*this); });

  FlushDestroyQueue();
  if (trimDue_) TrimLoadLists();
  if (pendingScene_ >= 0) {
    int scene = pendingScene_;
    pendingScene_ = -1;
    LoadSceneNow(scene);
  }
}

namespace {

// Back to the room play needs, once a load or an unload has grown a list far past it and it has
// been drained: a level's load queues every object's behaviours and moves, and the list would
// otherwise hold that room for the rest of the level.
// False while it holds more than that room: it is to be trimmed once drained.
template <class List>
bool Trim(List& list, std::size_t room) {
  if (list.capacity() <= 4 * room) return true;
  if (list.size() > room) return false;
  List trimmed;
  trimmed.reserve(room);
  trimmed.assign(list.begin(), list.end());
  list.swap(trimmed);
  return true;
}

}  // namespace

void World::TrimLoadLists() {
  bool done = true;
  for (auto* list : {&pendingStart_, &startBatch_}) done &= Trim(*list, ROOM);
  for (auto* list : {&movedTransforms_, &movedBatch_, &walk_}) done &= Trim(*list, ROOM);
  for (auto* list : {&doomed_, &subtreeRoots_, &destroyObjects_}) done &= Trim(*list, ROOM);
  for (auto* list : {&destroyQueue_, &destroyBatch_}) done &= Trim(*list, ROOM);
  done &= Trim(destroyComponents_, ROOM);
  trimDue_ = !done;
}

void World::RunFixedStep() {
  float frameDelta = time.deltaTime;
  float frameTime = time.time;
  time.inFixedTimeStep = true;
  time.deltaTime = time.fixedDeltaTime;
  time.fixedTime = static_cast<float>(fixedTimeAsDouble_);
  time.time = time.fixedTime;
  fixedUpdates_.Run([](Behaviour& b) { b.FixedUpdate(); });
  RunSystems([&](WorldSystem& s) { s.FixedStep(*this); });
  time.inFixedTimeStep = false;
  time.deltaTime = frameDelta;
  time.time = frameTime;
}

void World::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  startBatch_.swap(pendingStart_);
  for (std::size_t i = 0; i < startBatch_.size(); ++i) {
    Behaviour* b = startBatch_[i];
    GameObject& object = b->gameObject();
    // One whose object is being destroyed never starts. It only waits when an ancestor is
    // being destroyed: it may still be moved out from under it before the frame ends.
    if (b->destroyPending_ || object.destroyPending_ || b->started_) continue;
    if (!b->enabled_ || !object.activeInHierarchy()) {
      // Off for now: it comes back on the list when it is enabled again (SendEnable), so that
      // idle pools and hidden screens cost a frame nothing.
      b->startQueued_ = false;
    } else if (GoingWithAnAncestor(object)) {
      pendingStart_.push_back(b);  // may yet be moved out from under it before the frame ends
    } else {
      b->startQueued_ = false;
      b->started_ = true;
      b->Start();
      Relist(*b);
    }
  }
  startBatch_.clear();
}

}  // namespace engine
