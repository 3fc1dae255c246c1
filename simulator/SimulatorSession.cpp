#include "SimulatorSession.h"

#include <string>
#include <system_error>

SimulatorSession::SimulatorSession(const SimulatorOptions& options)
    : options_(options), keyboard_(std::make_shared<SimulatorBackend>(options.model)) {}

SimulatorSession::Fault SimulatorSession::open() {
    const auto& file = options_.statePath;
    if (!file)
        return Fault::None;
    std::error_code ec;
    const auto status = std::filesystem::status(*file, ec);
    if (!std::filesystem::exists(status))
        return Fault::None;
    // A device or a pipe is no state file, and is not opened to find that out.
    if (!std::filesystem::is_regular_file(status) || !keyboard_->loadState(*file))
        return Fault::NotAStateFile;
    if (options_.modelGiven && keyboard_->model() != options_.model)
        return Fault::OtherModel;
    return Fault::None;
}

bool SimulatorSession::save() const {
    // saveState writes beside the file and renames over it: a run that dies half-way never
    // leaves a cut-off memory file behind.
    return !options_.statePath || keyboard_->saveState(*options_.statePath);
}

TextPair SimulatorSession::reason(Fault fault) const {
    switch (fault) {
    case Fault::None:
        return {};
    case Fault::NotAStateFile:
        return {"not a state file of the simulated keyboard, or damaged",
                "不是模拟键盘的状态文件，或已损坏"};
    case Fault::OtherModel: {
        const std::string held = std::to_string(keyboard_->model());
        const std::string named = std::to_string(options_.model);
        return {"holds a keyboard of model " + held + ", not " + named,
                "保存的是型号 " + held + " 的键盘，不是 " + named};
    }
    case Fault::CannotSave:
        return {"cannot save the simulated keyboard's memory", "无法保存模拟键盘的存储"};
    }
    return {};
}
