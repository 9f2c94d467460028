#pragma once
// The timer calculator: the start (or reload) value of a hardware timer for an interval, the
// deviation of the interval it really makes, and the timer's initialisation routine.
#include <array>
#include <span>
#include <string>

#include "support/MessagePair.h"
#include "tools/common/CalcText.h"

namespace vor {

// The timers in display order; data (not the position) selects the behaviour.
struct TimerChoice {
  MessagePair text;
  int data = 0;
};
std::span<const TimerChoice> timerChoices();

// The timer number in generated names ("Timer2Init" for both Timer2 entries).
int timerNumber(int timerData);

// The modes a timer offers, the one chosen when the timer is picked, and the clock it forces.
struct TimerModes {
  std::span<const MessagePair> modes;
  int selected = 0;
  bool twelveT = false;     // the clock list is set to 12T (else 1T)
  bool clockChoice = true;  // the clock list can be changed
};
TimerModes timerModes(int timerData);

// The count at which the timer overflows; 0 for a combination the lists never offer.
int timerRange(int timerData, int mode);

inline constexpr std::array<MessagePair, 3> kTimerUnits{
    {{"us", "微秒"}, {"ms", "毫秒"}, {"s", "秒"}}};

struct TimerRequest {
  std::string frequencyText;  // MHz
  std::string intervalText;
  int unit = 0;  // index into kTimerUnits
  int timer = 0;
  int mode = 4;
  bool twelveT = false;
};

struct TimerResult {
  bool ok = false;
  std::string text;       // CR LF line ends
  std::string deviation;  // "0.04%"; empty on failure
  int ticks = 0;          // n
  int value = 0;          // start value
  int low = 0;
  int high = 0;
  OwnedMessage error;
};

inline constexpr MessagePair kTimerToolCaption{"Timer Tool", "定时器计算器"};

// lang gives the comments and the unit's text in the header.
TimerResult generateTimer(const TimerRequest& request, CodeLang code, Language lang);

}  // namespace vor
