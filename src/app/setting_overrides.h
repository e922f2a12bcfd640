// Settings changed for one run from the command line ("--set cnorm=0",
// "--jobs 4"). They go into the loaded model only: the command-line program
// never saves the model, so the profile file keeps what the user chose.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sondrel::settings {
class SettingsModel;
}

namespace sondrel::app {

// Sets the control `name` from `value` as its kind reads it: a check box 0 or
// 1, a list its item index, a slider or spin edit a whole number within its
// range, an edit its text. Returns why it could not ("cnorm takes 0 or 1",
// "no setting named x"), nothing on success.
std::optional<std::string> applySetting(settings::SettingsModel& model, const std::string& name,
                                        const std::string& value);

// Applies each "CONTROL=VALUE" of `assignments` in order, so that a later one
// can pick from the list an earlier one rebuilt; stops at the first that
// cannot be applied and returns its message, naming it.
std::optional<std::string> applySettingOverrides(settings::SettingsModel& model,
                                                 const std::vector<std::string>& assignments);

}  // namespace sondrel::app
