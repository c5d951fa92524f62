#pragma once

#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"

namespace testsupport {

// A behaviour that writes every lifecycle callback it receives into a shared journal, so a
// test can check the order of callbacks across several objects.
class Probe : public engine::Behaviour {
 public:
  static std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
  }

  std::string label = "probe";
  int number = 0;
  engine::Ref<engine::GameObject> other;
  engine::Ref<Probe> buddy;
  std::vector<engine::Ref<engine::GameObject>> others;

  void VisitFields(engine::FieldVisitor& v) override {
    v.Field("label", label);
    v.Field("number", number);
    v.Field("other", other);
    v.Field("buddy", buddy);
    v.Field("others", others);
  }

  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void Update() override { Record("Update"); }
  void LateUpdate() override { Record("LateUpdate"); }
  void FixedUpdate() override { Record("FixedUpdate"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }

 private:
  void Record(const char* callback) { Journal().push_back(label + ":" + callback); }
};

}  // namespace testsupport
