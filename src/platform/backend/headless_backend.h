// No window and no video device: frames are built but only drawn (in software) for screenshots.
#pragma once

#include "platform/backend/backend.h"

namespace qv {

class Engine;

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(Engine& engine) : engine_(engine) {}
  ~HeadlessBackend() override;

  bool Open() override;
  bool PollEvents() override;
  void RenderFrame() override;
  bool SaveScreenshot(const std::string& path) override;
  bool realTime() const override { return false; }
  bool pacedByDisplay() const override { return false; }

 private:
  Engine& engine_;
  bool open_ = false;
};

}  // namespace qv
