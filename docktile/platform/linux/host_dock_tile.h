#pragma once
// The tile a host hands over through the C interface: the content view is drawn into
// pixels here, and the host shows them.

#include "docktile/abi/dock_tile_abi.h"
#include "docktile/platform/dock_tile.h"

namespace tovrin::docktile {

class HostDockTile final : public DockTile {
 public:
  explicit HostDockTile(const TovrinDockTile& tile) : tile_(tile) {}

  TileSize size() const override;
  void setContentView(ImageView view) override { view_ = std::move(view); }
  void display() override;

 private:
  TovrinDockTile tile_;
  ImageView view_;
};

}  // namespace tovrin::docktile
