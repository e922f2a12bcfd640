/*
 * Turns command-line text into changes to the loaded settings. applySettingOverrides splits each
 * CONTROL=VALUE at its first '='. applySetting looks the control up in the catalog, checks the
 * value against that control's kind and writes it into the model. Both return the message for the
 * first problem and nothing when everything was applied.
 */
#include "app/setting_overrides.h"

#include <charconv>

#include "settings/catalog.h"
#include "settings/settings_model.h"

namespace sondrel::app {
namespace {

// Accepts only text that from_chars reads to its very end: "7" gives 7, while "7x", " 7", "+7", ""
// and a number beyond int's range give nothing.
std::optional<int> wholeNumber(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || at != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> applySetting(settings::SettingsModel& model, const std::string& name,
                                        const std::string& value) {
  using settings::Kind;
  const settings::ControlDef* control = settings::findControl(name);
  if (!control) return "no setting named '" + name + "'";
  // The number is read once for every kind; a Text control ignores it and takes `value` exactly as
  // written.
  const std::optional<int> number = wholeNumber(value);
  switch (control->kind) {
    case Kind::Check:
      if (!number || (*number != 0 && *number != 1)) return name + " takes 0 or 1";
      // As in the window, a radio button is cleared only by ticking another
      // of its group: a group with none ticked is no choice at all.
      if (*number == 0 && control->radioGroup != 0)
        return name + " is one of a group of radio buttons: set another of them to 1";
      model.setCheck(name, *number == 1);
      return std::nullopt;
    case Kind::List: {
      // The count comes from the model rather than the catalog, so it follows the list as earlier
      // settings rebuilt it; with 3 items the accepted range is 0 to 2.
      const int count = static_cast<int>(model.items(name).size());
      if (count == 0) return name + " has no items to choose from with these settings";
      if (!number || *number < 0 || *number >= count)
        return name + " takes an item index from 0 to " + std::to_string(count - 1);
      model.setList(name, *number);
      return std::nullopt;
    }
    case Kind::Slider:
    case Kind::Number:
      if (!number || *number < control->minimum || *number > control->maximum)
        return name + " takes a number from " + std::to_string(control->minimum) + " to " +
               std::to_string(control->maximum);
      if (control->kind == Kind::Slider) model.setSlider(name, *number);
      else model.setNumber(name, *number);
      return std::nullopt;
    case Kind::Text:
      if (model.setText(name, value)) return std::nullopt;
      if (control->maxLength > 0)
        return name + " takes text of up to " + std::to_string(control->maxLength) +
               " characters without control characters";
      return name + " takes text without control characters";
  }
  return name + " cannot be set";
}

std::optional<std::string> applySettingOverrides(settings::SettingsModel& model,
                                                 const std::vector<std::string>& assignments) {
  for (const auto& assignment : assignments) {
    const size_t equals = assignment.find('=');
    // Only the first '=' splits, so "epattern=a=b" gives epattern the text "a=b"; an empty value
    // after '=' is passed on for the control's kind to judge.
    if (equals == std::string::npos || equals == 0)
      return "--set takes CONTROL=VALUE, not '" + assignment + "'";
    const auto problem = applySetting(model, assignment.substr(0, equals), assignment.substr(equals + 1));
    if (problem) return "--set " + assignment + ": " + *problem;
  }
  return std::nullopt;
}

}  // namespace sondrel::app
