#include "UserOperations.h"

#include "Log.h"
#include "RequestMapping.h"

#include <string>

namespace Corvane {

namespace {

constexpr std::uint32_t kCustomerCodeNode = 10;

} // namespace

int fillCustomerCodeGet(GetCustomerCodeMessage &, CommandLineArgs &args)
{
    args.number1 = kCustomerCodeNode;
    ZAN_LOG_INFO("Get customer_code");
    return kIntakeReady;
}

int fillCustomerCodeSet(SetCustomerCodeMessage &setCode, CommandLineArgs &args)
{
    args.number1 = kCustomerCodeNode;
    if (!copyRequestText(args.text1, setCode.getCustomerCode(), "customer_code")) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Set customer_code %s", std::string(args.text1));
    return kIntakeReady;
}

} // namespace Corvane
