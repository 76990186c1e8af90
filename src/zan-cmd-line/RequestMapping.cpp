#include "RequestMapping.h"

#include "AlarmInfoMessage.h"
#include "CloseMessage.h"
#include "CommandFactory.h"
#include "CommitMessage.h"
#include "DeviceDiscoveryMessage.h"
#include "GetConfigurationMessage.h"
#include "GetCustomerCodeMessage.h"
#include "InitCliMessage.h"
#include "Log.h"
#include "SetConfigSessionMessage.h"
#include "SetConfigurationMessage.h"
#include "SetCustomerCodeMessage.h"
#include "ValidationMessage.h"

#include <Poco/Logger.h>
#include <Poco/Message.h>

namespace Corvane {

namespace {

constexpr std::uint32_t kCustomerCodeNode = 10;

template <class T>
T *as(InputMessage *message)
{
    return dynamic_cast<T *>(message);
}

// A text parameter that does not fit its field refuses the request instead of being cut.
bool copyText(char (&dest)[kArgTextCapacity], const char *text, const char *what)
{
    if (!copyArgText(dest, text)) {
        ZAN_LOG_ERROR("Parameter too long: %s", std::string(what));
        return false;
    }
    return true;
}

} // namespace

int mapJsonRequest(nlohmann::json request, CommandLineArgs &args, std::unique_ptr<InputMessage> &command)
{
    command = createMessage(std::move(request));
    if (!command) {
        return 3;
    }
    InputMessage *message = command.get();

    args.comProgress = message->getComProgress();
    if (message->getEnableDebugMode()) {
        Poco::Logger::root().setLevel(Poco::Message::PRIO_DEBUG);
        ZAN_LOG_NOTICE(std::string("ZAN-CMD-LINE ") + kCliVersion);
    }
    args.password = message->getPassword();
    args.user = message->getUser();

    if (auto *init = as<InitCliMessage>(message)) {
        args.operation = Op::InitCli;
        if (!copyText(args.text1, init->getCustomerCode(), "customer_code")) {
            return 6;
        }
        ZAN_LOG_INFO("Init CLI been asked");
        return 0;
    }
    if (as<GetConfigurationMessage>(message) != nullptr) {
        args.operation = Op::ConfigurationGet;
        ZAN_LOG_INFO("Configuration been asked");
        return 0;
    }
    if (auto *set = as<SetConfigurationMessage>(message)) {
        args.operation = Op::ConfigurationSet;
        args.configurationRequest = set;
        ZAN_LOG_INFO("Configuration been set");
        return 0;
    }

    // Every command after "controller_cfg_set" in the table drops the borrowed configuration.
    args.configurationRequest = nullptr;

    if (as<GetCustomerCodeMessage>(message) != nullptr) {
        args.operation = Op::CustomerCodeGet;
        args.number1 = kCustomerCodeNode;
        ZAN_LOG_INFO("Get customer_code");
        return 0;
    }
    if (auto *setCode = as<SetCustomerCodeMessage>(message)) {
        args.operation = Op::CustomerCodeSet;
        args.number1 = kCustomerCodeNode;
        if (!copyText(args.text1, setCode->getCustomerCode(), "customer_code")) {
            return 6;
        }
        ZAN_LOG_INFO("Set customer_code %s", std::string(args.text1));
        return 0;
    }
    if (auto *session = as<SetConfigSessionMessage>(message)) {
        args.operation = Op::ConfigSessionSet;
        args.number1 = static_cast<std::uint32_t>(session->getValue());
        ZAN_LOG_INFO("SetConfigSession %u", args.number1);
        return 0;
    }
    if (as<ValidationMessage>(message) != nullptr) {
        args.operation = Op::SystemValidation;
        ZAN_LOG_INFO("Validation message");
        return 0;
    }
    if (as<AlarmInfoMessage>(message) != nullptr) {
        args.operation = Op::AlarmInfo;
        ZAN_LOG_INFO("Alarm info message");
        return 0;
    }
    if (as<DeviceDiscoveryMessage>(message) != nullptr) {
        args.operation = Op::DeviceDiscovery;
        args.number1 = 0xFFFFFFFFu; // no time limit
        ZAN_LOG_INFO("Device discovery message");
        return 0;
    }
    if (auto *commit = as<CommitMessage>(message)) {
        args.operation = Op::Commit;
        args.smallNumber = commit->getSkipReturnCfg() ? 1 : 0;
        if (!copyText(args.text1, commit->getCfgPcName(), "cfg_pc_name")) {
            return 6;
        }
        ZAN_LOG_INFO("Commit from pc: %s", std::string(args.text1));
        return 0;
    }
    // The close test comes after every other class; the object at hand answers it.
    if (as<CloseMessage>(message) != nullptr) {
        ZAN_LOG_INFO("Close cmd line been asked");
        args.operation = Op::Close;
    }
    return 0;
}

int isCloseRequest(const nlohmann::json &request, OperationCode &operation)
{
    const std::unique_ptr<InputMessage> message = createMessage(request);
    if (!message) {
        return 3;
    }
    if (dynamic_cast<CloseMessage *>(message.get()) != nullptr) {
        ZAN_LOG_INFO("Close cmd line been asked");
        operation = Op::Close;
    }
    return 0;
}

} // namespace Corvane
