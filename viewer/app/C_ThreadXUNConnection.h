// Reads the configuration application's parameters from standard input and ends once it reaches the end of input
// (standard input may stay open for as long as the application likes, so the thread is never waited for).
#pragma once

#include <QThread>

namespace ns_XUNConnection {

class C_XUNParameters;

class C_ThreadXUNConnection : public QThread {
    Q_OBJECT

public:
    explicit C_ThreadXUNConnection(C_XUNParameters &parameters);

protected:
    void run() override;

private:
    C_XUNParameters &_parameters;
};

} // namespace ns_XUNConnection
