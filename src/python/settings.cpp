#include "settings.h"

#include <optional>
#include <string>

namespace py = pybind11;

namespace dramolex::python {
namespace {

// Python text as UTF-8. A lone surrogate, which UTF-8 cannot hold, stays as
// its escape (\ud800), so the message can show what was given.
std::string utf8(const py::handle& text)
{
    return py::bytes(text.attr("encode")("utf-8", "backslashreplace")).cast<std::string>();
}

// A Python value as the row takes it: a switch also takes True and False, a
// real number a float; any other value goes on as its text, so that the run
// layer refuses it with the value shown. A whole number beyond 64 bits is out
// of range for a number setting, not "not a whole number".
run::SettingValue settingValue(const run::SettingInfo& info, const py::handle& value, std::string& problem)
{
    const bool number = info.type == run::SettingType::whole || info.type == run::SettingType::real;
    if (py::isinstance<py::str>(value)) return utf8(value);
    if (py::isinstance<py::bool_>(value)) {
        const bool on = value.cast<bool>();
        if (info.type == run::SettingType::onOff) return std::string(on ? "on" : "off");
        return std::string(on ? "True" : "False");
    }
    if (py::isinstance<py::int_>(value)) {
        try {
            return value.cast<int64_t>();
        } catch (const py::cast_error&) {
            const std::string text = utf8(py::str(value));
            if (number) problem = run::settingProblem(info.key, text, "out of range", run::acceptedText(info));
            return text;
        }
    }
    if (py::isinstance<py::float_>(value) && info.type == run::SettingType::real) return value.cast<double>();
    return utf8(py::str(value));
}

} // namespace

run::RunConfig configFrom(const py::dict& settings)
{
    run::RunConfig config;
    for (const auto& [key, value] : settings) {
        const std::string name = utf8(py::str(key));
        const run::SettingInfo* info = run::findSetting(name);
        std::string problem;
        if (info == nullptr) {
            problem = run::applySetting(config, name, int64_t{0}); // the unknown key's message
        } else if (value.is_none()) {
            // None leaves the default, but a required setting has none.
            if (info->required)
                problem = run::settingProblem(name, std::string("None"), "a value is needed", run::acceptedText(*info));
            else
                continue;
        } else {
            const run::SettingValue given = settingValue(*info, value, problem);
            if (problem.empty()) problem = run::applySetting(config, name, given);
        }
        if (!problem.empty()) throw py::value_error(problem);
    }
    const std::string problem = run::checkRunConfig(config);
    if (!problem.empty()) throw py::value_error(problem);
    return config;
}

void bindSettings(py::module_& module)
{
    module.def(
        "setting_keys",
        [] {
            py::list keys;
            for (const auto& info : run::settingInfos()) keys.append(py::str(std::string(info.key)));
            return keys;
        },
        "The run settings' keys, in the runner's order.");
    module.def(
        "setting_infos",
        [] {
            static const char* const kinds[] = {"run", "model"};
            static const char* const types[] = {"whole", "real", "word", "switch"};
            py::list infos;
            for (const auto& info : run::settingInfos()) {
                py::dict row;
                row["key"] = std::string(info.key);
                row["option"] = std::string(info.option);
                row["kind"] = kinds[static_cast<int>(info.kind)];
                row["type"] = types[static_cast<int>(info.type)];
                row["required"] = info.required;
                row["accepted"] = run::acceptedText(info);
                row["default"] = run::defaultText(info);
                row["help"] = std::string(info.help);
                infos.append(row);
            }
            return infos;
        },
        "Each setting's key, the runner's option for it, its kind (run or model), value type (whole, real, word, "
        "switch), whether it is required, its accepted values, default and help line.");
    module.def(
        "check_settings", [](const py::dict& settings) { configFrom(settings); },
        "Raises ValueError when the settings would not make a valid run.");
}

} // namespace dramolex::python
