// Connection and login: connect and disconnect, the controller's revision, the login of the device's fixed
// users and their password changes, the session state and the reconnection wait.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "CapabilityFlags.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "ParserAndFormatters.h"
#include "ZANFirmwareVersions.h"
#include "ZANPayload.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <string>

namespace Corvane {

using namespace MockDetail;

namespace {

constexpr std::array<UserLevel, 5> kLoginUsers = {{
    {"admin", 3},
    {"expert", 1},
    {"engineer", 2},
    {"observer", 0},
    {"service", 4},
}};

constexpr int kUserNotFound = 14;

// As on the real device, a session without a user name is the admin's.
std::string loginName(const char *user)
{
    return user != nullptr && user[0] != '\0' ? std::string(user) : std::string("admin");
}

const UserLevel *findLoginUser(const std::string &name)
{
    const auto found = std::find_if(kLoginUsers.begin(), kLoginUsers.end(),
                                    [&](const UserLevel &entry) { return name == entry.name; });
    return found != kLoginUsers.end() ? &*found : nullptr;
}

// The firmware word under which a controller of this type is named `model`, so that the name the front end
// derives from the revision answer is the stored one.
std::uint32_t firmwareWordNaming(std::uint32_t modelType, const std::string &model)
{
    // One word of each controller generation: the model name of a type depends on it.
    for (std::uint32_t word : {kFirmware200, kFirmware210}) {
        if (formatControllerModel(modelType, word, 0) == model) {
            return word;
        }
    }
    return kFirmware200;
}

} // namespace

bool MockComManager::disconnect()
{
    return true;
}

bool MockComManager::connect(std::string, std::string address, std::string user, std::string password)
{
    if (address.empty()) {
        deviceFilePath = defaultDeviceFilePath();
    } else {
        deviceFilePath = Poco::Path(address);
        deviceFilePath.makeAbsolute();
    }

    judgements.reset();
    openDeviceFile();
    normaliseConfiguration(*configuration);

    ComSessionState &session = comSessionState;
    session.sessionUser = user.empty() ? std::string("admin") : user; // as the real device takes it
    session.sessionPassword = password;
    session.passwordAccepted = false;
    session.httpOrBulkUsb = false;
    session.bootMode = false;
    session.protocolSupported = true;
    capabilityFlags.supportsParamRev22 = true;

    ZANParamRev rev{};
    getParamRev(&rev, &session.controllerFirmwareVersion, &session.revisionWord11);
    session.paramVers = rev.paramRev;
    session.factoryState = rev.setFactoryState;
    session.controllerSerialNumber = parseShortSerialNumber(textOf(*configuration, "controller_id"));
    session.controllerCustomerCode = parseShortSerialNumber(textOf(*configuration, "controller_producer"));

    std::int32_t modelType = 0;
    if (!parseControllerModel(textOf(*configuration, "model"), &modelType)) {
        refuse("Unknown controller model in the mock device file: " + textOf(*configuration, "model"));
    }
    session.controllerModelType = static_cast<std::uint32_t>(modelType);
    updateCapabilityFlags();
    return true;
}

bool MockComManager::getParamRev(ZANParamRev *rev, u32 *controllerFirmwareVersion, u32 *revisionWord11)
{
    if (controllerFirmwareVersion != nullptr) {
        *controllerFirmwareVersion = 0;
    }
    if (revisionWord11 != nullptr) {
        *revisionWord11 = 0;
    }
    if (rev == nullptr || !configuration) {
        return false;
    }
    const ConfigurationParams &config = *configuration;
    std::uint32_t paramVers = 0;
    std::uint32_t passwordSet = 0;
    uint32Of(config, "param_vers", paramVers);
    uint32Of(config, "password_set", passwordSet);
    rev->paramRev = paramVers;
    rev->setFactoryState = static_cast<u8>(passwordSet);
    rev->customerCode = parseShortSerialNumber(textOf(config, "controller_producer"));
    rev->serialNumber = parseShortSerialNumber(textOf(config, "controller_id"));
    const std::string model = textOf(config, "model");
    std::int32_t modelType = 0;
    rev->controllerModelType = parseControllerModel(model, &modelType) ? static_cast<u32>(modelType) : 0u;
    if (controllerFirmwareVersion != nullptr) {
        *controllerFirmwareVersion = firmwareWordNaming(rev->controllerModelType, model);
    }
    return true;
}

// The mock device takes any password: a session held with one is logged in.
int MockComManager::holdSession(u8 *lockedSeconds)
{
    if (lockedSeconds != nullptr) {
        *lockedSeconds = 0;
    }
    if (!comSessionState.sessionPassword.empty()) {
        comSessionState.passwordAccepted = true;
    }
    return 0;
}

int MockComManager::setPassword(const char *user, const char *)
{
    if (!configuration) {
        return 10;
    }
    // A user the device does not have is refused before anything is written.
    if (findLoginUser(loginName(user)) == nullptr) {
        return kUserNotFound;
    }
    configuration->setPasswordSet(true);
    return saveDeviceFile(*configuration, false, false) ? 4 : 10;
}

// The simulated controller accepts any password.
int MockComManager::verifyPassword(const char *user, const char *, u8 *lockedSeconds, ZANUserRecord *userRecord)
{
    if (lockedSeconds != nullptr) {
        *lockedSeconds = 0;
    }
    std::uint32_t passwordSet = 0;
    if (!configuration || !uint32Of(*configuration, "password_set", passwordSet)) {
        return 5;
    }
    if (passwordSet == 0) {
        return 2;
    }
    const std::string name = loginName(user);
    const UserLevel *found = findLoginUser(name);
    if (userRecord != nullptr) {
        std::memset(userRecord->name, 0, sizeof userRecord->name);
        userRecord->nameLength = 0;
        userRecord->state = 0;
        userRecord->accessLevel = 0;
        userRecord->timestamp = 0;
    }
    if (found == nullptr) {
        return kUserNotFound;
    }
    if (userRecord != nullptr) {
        const std::size_t length = std::min(name.size(), sizeof userRecord->name - 1);
        std::memcpy(userRecord->name, name.data(), length);
        userRecord->nameLength = static_cast<u8>(length);
        userRecord->state = kUserOperative;
        userRecord->accessLevel = found->level;
        userRecord->timestamp = static_cast<u32>(std::time(nullptr));
    }
    return 0;
}

bool MockComManager::getSessionState(u8 *state, u32)
{
    if (state != nullptr) {
        *state = 1;
    }
    return true;
}

bool MockComManager::keepAliveSession(ZANPacket *)
{
    return true;
}

bool MockComManager::checkReconnection(u32, bool)
{
    return true;
}

} // namespace Corvane
