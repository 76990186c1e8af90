// The frame that every operation handler receives: its request, its device and its outcome so far.
#pragma once

#include "CommandLineArgs.h"
#include "DeviceManagerFactory.h"
#include "IComManager.h"
#include "OutputMessage.h"

#include <memory>
#include <string>

namespace Corvane {

struct OperationContext {
    OperationContext(CommandLineArgs &requestArgs, bool json, std::unique_ptr<OutputMessage> &replyHolder)
        : args(requestArgs), jsonMode(json), reply(replyHolder)
    {
    }

    CommandLineArgs &args;
    bool jsonMode;
    std::unique_ptr<OutputMessage> &reply;
    // The connected device; none for the operations that the table serves without one.
    IComManager *device = nullptr;
    // Makes a device manager of a transport kind, for the operations served without a device that still need
    // one of their own (log verification).
    const DeviceManagerMaker *makeManager = nullptr;

    // What the handler reports; settleReply turns it into the reply's success and error word.
    bool ok = false;
    std::string errorWord;
    bool skipConfigReply = false; // smallNumber 1: the operation answers without the configuration
    bool sessionEntered = false;  // a configuration session this request entered and has not left

    // The device of an operation whose row needs one; runOperation never calls such a handler without it.
    IComManager &manager() const { return *device; }

    // The request's command object as its own class, or none (a request from the options, or another class).
    template <class Message>
    Message *message() const
    {
        return dynamic_cast<Message *>(args.message.get());
    }
};

} // namespace Corvane
