// The variable operations (codes 3, 4, 30, 31, 32) on a real device manager against the simulated controller,
// mapped from their JSON requests as the program does.
#include "SimulatedControllerFixture.h"

#include "OperationCode.h"
#include "ZANCommandCodes.h"

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using nlohmann::json;

// Runs JSON requests through the program's mapping against a simulated controller and checks each
// result twice: in the JSON reply, and in the controller's own state or the commands it was sent.
// The class wraps the base fixture's request so that the requests of one test share one argument
// object, and adds a direct look into a sensor's stored variables. Tests connect first, then send
// requests in an order that matters, since values written or settings changed by one step are what
// later steps read. Failures are staged by refusing a command, by changing the simulated state or
// by a handler in front of the controller.
class VariableOperationsTest : public SimulatedControllerFixture {
protected:
    // Declaring this name hides the base overload, so the call has to be qualified to reach the
    // version that takes the arguments.
    Outcome request(const char *text) { return SimulatedControllerFixture::request(text, args); }

    u32 sensorVariable(int sensor, u8 variable) const
    {
        // The state is held in a local because the reference taken below points into it.
        const SimulatedController::State s = controller.state();
        // Sensor numbers start at 1 and the list at 0, so sensor 2 is element 1; passing 0 would
        // index out of range.
        const auto &variables = s.sensors[static_cast<std::size_t>(sensor - 1)].variables;
        const auto found = variables.find(variable);
        // A variable that was never stored gives 0, the same as one stored as 0, so tests that
        // must see a write use nonzero values.
        return found != variables.end() ? found->second : 0;
    }

    CommandLineArgs args;
};

TEST_F(VariableOperationsTest, ControllerAndSensorVariables)
{
    ASSERT_TRUE(connect());
    Outcome outcome = request(R"({"cmd":"var_get","params":{"id":16}})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"params":{"id":16,"value":2},"success":true})"));

    outcome = request(R"({"cmd":"var_set","params":{"id":61,"value":-2}})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"success":true})"));
    // -2 is kept as its 32-bit pattern: 4294967296 - 2 = 4294967294, or 0xFFFFFFFE.
    EXPECT_EQ(controller.state().parameters[61], 0xFFFFFFFEu);
    outcome = request(R"({"cmd":"var_get","params":{"id":61}})");
    EXPECT_EQ(outcome.reply["params"]["value"], 4294967294u) << "written back unsigned";

    outcome = request(R"({"cmd":"sensor_var_get","params":{"node_id":1,"var_id":55}})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"params":{"node_id":1,"value":1000,"var_id":55},"success":true})"));

    // A sensor that is not there, a variable the controller refuses: bare failures, without an error word.
    outcome = request(R"({"cmd":"sensor_var_get","params":{"node_id":5,"var_id":55}})");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.reply, json::parse(R"({"success":false})"));
    // The same read succeeded at the start of this test, so the failure below comes from the
    // refusal and not from the id.
    refuse(ZAN_CMD_GET_PARAMETER);
    outcome = request(R"({"cmd":"var_get","params":{"id":16}})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"success":false})"));
    EXPECT_TRUE(log.contains("Var get NOT ok"));
}

TEST_F(VariableOperationsTest, EverySensorReadAndWritten)
{
    ASSERT_TRUE(connect());
    // Sensor 2 is listed first on purpose: values go by sensor_id, and pairing them by position
    // would give sensor 1 the 20.
    Outcome outcome = request(
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":72,"values":[{"sensor_id":2,"value":20},{"sensor_id":1,"value":10}]}})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"success":true})"));
    EXPECT_EQ(sensorVariable(1, 72), 10u);
    EXPECT_EQ(sensorVariable(2, 72), 20u);

    outcome = request(R"({"cmd":"multiple_sensor_var_get","params":{"var_id":72}})");
    EXPECT_EQ(
        outcome.reply,
        json::parse(
            R"({"params":{"values":[{"sensor_id":1,"value":10},{"sensor_id":2,"value":20}],"var_id":72},"success":true})"));
}

// Nothing is written unless the request gives one value for each sensor the controller reports.
TEST_F(VariableOperationsTest, ValuesThatDoNotMatchTheSensorsWriteNothing)
{
    ASSERT_TRUE(connect());
    // With two sensors reported, the rows are: too few, too many, an id not on the bus, a
    // duplicate id, a missing sensor_id, a missing value, and 258, which cut to 8 bits would pass
    // as sensor 2 (258 - 256).
    const char *requests[] = {
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":80,"values":[{"sensor_id":1,"value":1}]}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":80,"values":[{"sensor_id":1,"value":1},{"sensor_id":2,"value":2},{"sensor_id":3,"value":3}]}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":80,"values":[{"sensor_id":1,"value":1},{"sensor_id":3,"value":3}]}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":80,"values":[{"sensor_id":1,"value":1},{"sensor_id":1,"value":2}]}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":80,"values":[{"sensor_id":1,"value":1},{"value":2}]}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":80,"values":[{"sensor_id":1,"value":1},{"sensor_id":2}]}})",
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":80,"values":[{"sensor_id":1,"value":1},{"sensor_id":258,"value":2}]}})",
    };
    for (const char *text : requests) {
        const Outcome outcome = request(text);
        EXPECT_EQ(outcome.reply, json::parse(R"({"error_code":"invalid-sensor-num-error","success":false})")) << text;
        EXPECT_EQ(sent(ZAN_CMD_SET_SENSOR_VALUE), 0u) << text;
    }
    EXPECT_EQ(sensorVariable(1, 80), 0u);
    EXPECT_EQ(sensorVariable(2, 80), 0u);
}

TEST_F(VariableOperationsTest, SensorCountAndSensorFailures)
{
    ASSERT_TRUE(connect());
    refuse(ZAN_CMD_GET_PARAMETER);
    Outcome outcome = request(R"({"cmd":"multiple_sensor_var_get","params":{"var_id":55}})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"error_code":"get-sensor-num-error","success":false})"));
    refuse(ZAN_CMD_GET_PARAMETER);
    // An empty list would not match the sensors either, so this error word shows that the count is
    // read before the values are compared.
    outcome = request(R"({"cmd":"multiple_sensor_var_set","params":{"var_id":55,"values":[]}})");
    EXPECT_EQ(outcome.reply, json::parse(R"({"error_code":"get-sensor-num-error","success":false})"));

    // Three sensors reported, the third absent: its read fails, every item is still answered.
    controller.configure([](SimulatedController::State &s) { s.parameters[16] = 3; });
    outcome = request(R"({"cmd":"multiple_sensor_var_get","params":{"var_id":55}})");
    // The 0 of sensor 3 stands in for its failed read and looks like the 0 of sensor 2; only the
    // error code tells that a read failed.
    EXPECT_EQ(
        outcome.reply,
        json::parse(
            R"({"error_code":"get-sensor-variable-error","params":{"values":[{"sensor_id":1,"value":1000},{"sensor_id":2,"value":0},{"sensor_id":3,"value":0}],"var_id":55},"success":false})"));

    // The second write fails: the third sensor is not written.
    controller.configure([](SimulatedController::State &s) { s.sensors[2] = s.sensors[1]; });
    int writes = 0;
    std::vector<u8> writtenNodes;
    http.setHandler(ZAN_CMD_SET_SENSOR_VALUE,
                    [this, &writes, &writtenNodes](const ZANPacket &request, ZANPacket &reply) {
                        // Recorded before the controller answers, so refused attempts are counted
                        // too.
                        writtenNodes.push_back(request.payload[0]);
                        // Every write from the second on is refused, not just the second, so that
                        // a repeated attempt cannot succeed.
                        if (++writes >= 2) {
                            controller.deviate(ZAN_CMD_SET_SENSOR_VALUE, SimDeviation::nack(3));
                        }
                        controller.answer(request, reply);
                    });
    outcome = request(
        R"({"cmd":"multiple_sensor_var_set","params":{"var_id":74,"values":[{"sensor_id":1,"value":1},{"sensor_id":2,"value":2},{"sensor_id":3,"value":3}]}})");
    EXPECT_EQ(outcome.reply["error_code"], "set-sensor-variable-error");
    // The write made before the failure stays; nothing is rolled back.
    EXPECT_EQ(sensorVariable(1, 74), 1u);
    EXPECT_EQ(sensorVariable(2, 74), 0u);
    EXPECT_EQ(sensorVariable(3, 74), 0u);
    // Refused writes would leave sensor 3 unchanged too: no write may even be tried on it.
    EXPECT_EQ(std::count(writtenNodes.begin(), writtenNodes.end(), 3), 0);
    // Shows that sensor 2 was really tried, without which the zero count for sensor 3 would prove
    // little; a repeated attempt is allowed.
    EXPECT_GE(std::count(writtenNodes.begin(), writtenNodes.end(), 2), 1);
    // The handler holds references to this test's local variables, so it must not outlive them.
    http.clearHandler(ZAN_CMD_SET_SENSOR_VALUE);

    // Eight sensors reported: six are read.
    controller.configure([](SimulatedController::State &s) {
        s.parameters[16] = 8;
        // All sensors are made present so that an absent one cannot be the reason for stopping at
        // six.
        for (auto &sensor : s.sensors) {
            sensor.present = true;
        }
    });
    outcome = request(R"({"cmd":"multiple_sensor_var_get","params":{"var_id":55}})");
    EXPECT_EQ(outcome.reply["params"]["values"].size(), 6u);
    // The count covers the latest request alone, as the three-sensor read earlier in this test
    // sent the same command. It shows that sensors 7 and 8 are not even asked, rather than dropped
    // from the reply.
    EXPECT_EQ(sent(ZAN_CMD_GET_SENSOR_VALUE), 6u);
}

} // namespace
