#pragma once
// The "Production" page: a production station in the window. Its tabs: the ports of the gang
// with a tile each and Start all / Stop all, the production record with its filter and CSV
// export, the record's statistics with a chart, and the production settings (store, station,
// series) that every download of the window uses.
#include "tools/common/ui/CodePage.h"

class QTabWidget;

namespace vor {

class MainWindow;
class PortsPanel;
class RecordPanel;
class SettingsPanel;
class SettingsStore;
class StatsPanel;
class UserPrompts;

class ProductionPage final : public ToolPage {
  Q_OBJECT

 public:
  ProductionPage(MainWindow& window, SettingsStore& settings, UserPrompts& prompts,
                 QWidget* parent = nullptr);
  void applyTexts() override;
  MessagePair title() const override { return {"Production", "生产"}; }

  QTabWidget* tabs;
  PortsPanel* ports;
  RecordPanel* record;
  StatsPanel* statistics;
  SettingsPanel* settings;
};

}  // namespace vor
