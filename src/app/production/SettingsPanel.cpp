/*
 * Edits the production settings in boxes: load() fills them from ProductionSettings, and save()
 * checks them, writes them and loads them back. The boxes are only a draft, so nothing reaches the
 * store before save(), except that the forget button clears the saved password at once. The
 * password travels one way: it is written from its box but never read back, and a label tells
 * whether one is saved. load() also serves callers outside the panel that have changed the
 * settings.
 */
#include "app/production/SettingsPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/MainTexts.h"
#include "app/production/ProductionSettings.h"
#include "app/production/ProductionTexts.h"
#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "production/ProductionStore.h"
#include "run/SerialSeries.h"
#include "support/Format.h"

namespace vor {

namespace t = production_texts;

SettingsPanel::SettingsPanel(SettingsStore& settings, UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), settings_(settings), prompts_(prompts) {
  storeLabel_ = new QLabel(this);
  store = new QLineEdit(this);
  store->setPlaceholderText(qs(run::defaultProductionDbPath()));
  passwordLabel_ = new QLabel(this);
  password = new QLineEdit(this);
  password->setEchoMode(QLineEdit::Password);
  passwordState_ = new QLabel(this);
  forget = new QPushButton(this);
  stationLabel_ = new QLabel(this);
  station = new QLineEdit(this);
  seriesLabel_ = new QLabel(this);
  series = new QLineEdit(this);
  chipDataLabel_ = new QLabel(this);
  chipData = new QLineEdit(this);
  onResultLabel_ = new QLabel(this);
  onResult = new QLineEdit(this);
  timeoutLabel_ = new QLabel(this);
  commandTimeout = new QSpinBox(this);
  // The range has to be set before load() puts the saved value in: QSpinBox clamps to its range,
  // which ends at 99 by default, so a longer timeout would be cut.
  commandTimeout->setRange(1, kMaxCommandTimeoutS);
  saveButton = new QPushButton(this);
  status = new QLabel(this);
  status->setWordWrap(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(storeLabel_, 0, 0);
  grid->addWidget(store, 0, 1, 1, 3);
  grid->addWidget(passwordLabel_, 1, 0);
  grid->addWidget(password, 1, 1);
  grid->addWidget(passwordState_, 1, 2);
  grid->addWidget(forget, 1, 3);
  grid->addWidget(stationLabel_, 2, 0);
  grid->addWidget(station, 2, 1, 1, 3);
  grid->addWidget(seriesLabel_, 3, 0);
  grid->addWidget(series, 3, 1, 1, 3);
  grid->addWidget(chipDataLabel_, 4, 0);
  grid->addWidget(chipData, 4, 1, 1, 3);
  grid->addWidget(onResultLabel_, 5, 0);
  grid->addWidget(onResult, 5, 1, 1, 3);
  grid->addWidget(timeoutLabel_, 6, 0);
  grid->addWidget(commandTimeout, 6, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status, 1);
  bottom->addWidget(saveButton);
  grid->addLayout(bottom, 7, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(8, 1);
  connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
  connect(forget, &QPushButton::clicked, this, [this] {
    std::string ignored;
    // An empty password stands for none. The error text is dropped, and load() then shows from the
    // settings whether a password is still saved.
    ProductionSettings(settings_).setPassword({}, ignored);
    load();
  });
  load();
  applyTexts();
}

void SettingsPanel::load() {
  const ProductionSettings s(settings_);
  store->setText(qs(s.store()));
  // The box is emptied even when a password is saved. save() reads an empty box as "leave the
  // password alone", so loading and saving again does not change it.
  password->clear();
  station->setText(qs(s.station()));
  series->setText(qs(s.series()));
  const LineCommands commands = s.commands();
  chipData->setText(qs(commands.chipData));
  onResult->setText(qs(commands.onResult));
  commandTimeout->setValue(commands.timeoutSeconds);
  const bool saved = s.passwordSaved();
  passwordState_->setText(uiText(saved ? t::kPasswordSaved : t::kPasswordNone));
  // There is something to forget only while a password is saved.
  forget->setEnabled(saved);
}

bool SettingsPanel::save() {
  const Language lang = currentLanguage();
  ProductionSettings s(settings_);
  const std::string seriesName = series->text().trimmed().toStdString();
  // The checks on the series and the commands come before the first write, so a refusal there
  // leaves the settings as they were and the boxes as typed.
  if (!run::validSeriesName(seriesName)) {
    prompts_.message(this, UserPrompts::Icon::Error, uiText(main_texts::kErrorCaption),
                     uiText(t::kBadSeries));
    return false;
  }
  const LineCommands commands{chipData->text().trimmed().toStdString(),
                              onResult->text().trimmed().toStdString(), commandTimeout->value()};
  // An empty command is allowed and means no program. A filled one must split into words; the
  // message names the command and the reason in the user's language.
  for (const std::string* line : {&commands.chipData, &commands.onResult}) {
    OwnedMessage why;
    if (!line->empty() && !run::commandWords(*line, why)) {
      prompts_.message(
          this, UserPrompts::Icon::Error, uiText(main_texts::kErrorCaption),
          uiText(formatPrintf(t::kBadCommand.in(lang), line->c_str(), why.in(lang).c_str())));
      return false;
    }
  }
  std::string error;
  // The store goes first, and if it fails the password is not tried. Station, series and commands
  // are written only after both have succeeded.
  if (!s.setStore(store->text().trimmed().toStdString(), error) ||
      (!password->text().isEmpty() && !s.setPassword(password->text().toStdString(), error))) {
    prompts_.message(this, UserPrompts::Icon::Error, uiText(main_texts::kErrorCaption),
                     uiText(formatPrintf(t::kPasswordNotSaved.in(lang), error.c_str())));
    // After a failure the boxes go back to the stored values, so they show what is in force and
    // not what was typed.
    load();
    return false;
  }
  s.setStation(station->text().trimmed().toStdString());
  s.setSeries(seriesName);
  s.setCommands(commands);
  // Loading back clears the typed password and shows the values as they were stored, with the
  // outer spaces trimmed.
  load();
  // Built from the settings just written and not from the boxes, so the name in the status line is
  // the one those settings lead to.
  const run::ProductionLine line(s.args(), lang);
  status->setText(uiText(formatPrintf(t::kSaved.in(lang), line.shownName().c_str())));
  emit saved();
  return true;
}

void SettingsPanel::applyTexts() {
  storeLabel_->setText(uiText(t::kStore));
  store->setToolTip(uiText(t::kStoreTip));
  passwordLabel_->setText(uiText(t::kPassword));
  forget->setText(uiText(t::kForget));
  stationLabel_->setText(uiText(t::kStationName));
  // The placeholder is the station name that a line with default arguments reports.
  station->setPlaceholderText(qs(run::ProductionLine({}, currentLanguage()).station()));
  seriesLabel_->setText(uiText(t::kSeriesName));
  series->setToolTip(uiText(t::kSeriesTip));
  chipDataLabel_->setText(uiText(t::kChipDataCommand));
  chipData->setToolTip(uiText(t::kChipDataTip));
  onResultLabel_->setText(uiText(t::kOnResultCommand));
  onResult->setToolTip(uiText(t::kOnResultTip));
  timeoutLabel_->setText(uiText(t::kCommandTimeout));
  commandTimeout->setSuffix(uiText(t::kSecondsSuffix));
  saveButton->setText(uiText(t::kSave));
  const bool saved = ProductionSettings(settings_).passwordSaved();
  // Set here as well as in load(), because the wording depends on the language and a change of
  // language does not call load().
  passwordState_->setText(uiText(saved ? t::kPasswordSaved : t::kPasswordNone));
}

}  // namespace vor
