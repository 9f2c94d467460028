/*
 * Builds the page's four tabs and passes news between the panels behind them. A chip recorded by
 * the ports leads, after a short delay, to a recount of the statistics; saved settings or a switch
 * to the record tab reload the record. A panel that is out of sight is not refreshed.
 */
#include "app/production/ProductionPage.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/production/PortsPanel.h"
#include "app/production/ProductionTexts.h"
#include "app/production/RecordPanel.h"
#include "app/production/SettingsPanel.h"
#include "app/production/StatsPanel.h"
#include "gui/QtText.h"

namespace vor {

namespace t = production_texts;

namespace {

// Chips come in bursts from many ports: the live figures count again at most this often.
constexpr int kChipRefreshMs = 1000;

}  // namespace

ProductionPage::ProductionPage(MainWindow& window, SettingsStore& store, UserPrompts& prompts,
                               QWidget* parent)
    : ToolPage(parent) {
  tabs = new QTabWidget(this);
  ports = new PortsPanel(window, store, prompts);
  record = new RecordPanel(store, prompts);
  statistics = new StatsPanel(store);
  settings = new SettingsPanel(store, prompts);
  // The order matters: applyTexts() names the tabs by index, 0 to 3. addTab() also makes the tab
  // widget the owner of the panel.
  tabs->addTab(ports, {});
  tabs->addTab(record, {});
  tabs->addTab(statistics, {});
  tabs->addTab(settings, {});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs);
  auto* chipTimer = new QTimer(this);
  chipTimer->setSingleShot(true);
  chipTimer->setInterval(kChipRefreshMs);
  connect(chipTimer, &QTimer::timeout, this, [this] {
    if (statistics->isVisible() && statistics->live->isChecked()) statistics->refresh();
  });
  // A running timer is left alone, not restarted: chips at 0, 300 and 900 ms give one recount at
  // 1000 ms, and a steady stream cannot keep postponing it.
  connect(ports, &PortsPanel::chipRecorded, chipTimer, [chipTimer] {
    if (!chipTimer->isActive()) chipTimer->start();
  });
  // A hidden record can wait: switching to its tab reloads it through currentChanged.
  connect(settings, &SettingsPanel::saved, this, [this] {
    if (record->isVisible()) record->refresh();
  });
  connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (tabs->widget(index) == record) record->refresh();
  });
  applyTexts();
}

void ProductionPage::applyTexts() {
  tabs->setTabText(0, uiText(t::kPortsTab));
  tabs->setTabText(1, uiText(t::kRecordTab));
  tabs->setTabText(2, uiText(t::kStatsTab));
  tabs->setTabText(3, uiText(t::kSettingsTab));
  ports->applyTexts();
  record->applyTexts();
  statistics->applyTexts();
  settings->applyTexts();
}

}  // namespace vor
