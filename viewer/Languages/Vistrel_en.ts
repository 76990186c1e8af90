<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>C_DataRendererBubbles</name>
    <message>
        <source>Bubble chart</source>
        <translation>Bubble chart</translation>
    </message>
    <message>
        <source>Samples by distance and angle, over the detection fields</source>
        <translation>Samples by distance and angle, over the detection fields</translation>
    </message>
</context>
<context>
    <name>C_DataRendererComparisonChart</name>
    <message>
        <source>normalized RCS</source>
        <translation>normalized RCS</translation>
    </message>
</context>
<context>
    <name>C_DataRendererFilteredChart</name>
    <message>
        <source>Filtered chart</source>
        <translation>Filtered chart</translation>
    </message>
</context>
<context>
    <name>FormFileComparison</name>
    <message>
        <source>Files comparison</source>
        <translation>Files comparison</translation>
    </message>
    <message>
        <source>Min RCS [dB]</source>
        <translation>Min RCS [dB]</translation>
    </message>
    <message>
        <source>Max RCS [dB]</source>
        <translation>Max RCS [dB]</translation>
    </message>
    <message>
        <source>Average highest RCS [dB]</source>
        <translation>Average highest RCS [dB]</translation>
    </message>
    <message>
        <source>Average of the </source>
        <translation>Average of the </translation>
    </message>
    <message>
        <source> highest samples</source>
        <translation> highest samples</translation>
    </message>
    <message>
        <source>Min distance [cm]</source>
        <translation>Min distance [cm]</translation>
    </message>
    <message>
        <source>Max distance [cm]</source>
        <translation>Max distance [cm]</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>Min RCS: </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>Max RCS: </translation>
    </message>
    <message>
        <source>Min distance: </source>
        <translation>Min distance: </translation>
    </message>
    <message>
        <source>Max distance: </source>
        <translation>Max distance: </translation>
    </message>
    <message>
        <source>Average highest </source>
        <translation>Average highest </translation>
    </message>
</context>
<context>
    <name>FormMain</name>
    <message>
        <source>Select number of samples, starting from latest, shown on the bubble chart</source>
        <translation>Select number of samples, starting from latest, shown on the bubble chart</translation>
    </message>
    <message>
        <source>Raw RCS converted in dBs, then compensated on azimuth and range</source>
        <translation>Raw RCS converted in dBs, then compensated on azimuth and range</translation>
    </message>
    <message>
        <source>RCS averaged on a small set of samples and only on the highest RCS values.
   The confidence index refers to the number of samples concurring to the average calculation</source>
        <translation>RCS averaged on a small set of samples and only on the highest RCS values.
   The confidence index refers to the number of samples concurring to the average calculation</translation>
    </message>
    <message>
        <source>Vistrel</source>
        <translation>Vistrel</translation>
    </message>
    <message>
        <source>Save to file</source>
        <translation>Save to file</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Files compare</source>
        <translation>Files compare</translation>
    </message>
    <message>
        <source>START acquiring</source>
        <translation>START acquiring</translation>
    </message>
    <message>
        <source>STOP acquiring</source>
        <translation>STOP acquiring</translation>
    </message>
    <message>
        <source>Show advanced charts</source>
        <translation>Show advanced charts</translation>
    </message>
    <message>
        <source>Distance accepted</source>
        <translation>Distance accepted</translation>
    </message>
    <message>
        <source>Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions</source>
        <translation>Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions</translation>
    </message>
    <message>
        <source>Distance shown</source>
        <translation>Distance shown</translation>
    </message>
    <message>
        <source>Max distance shown in the bubble chart</source>
        <translation>Max distance shown in the bubble chart</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Min distance</source>
        <translation>Min distance</translation>
    </message>
    <message>
        <source>Max distance</source>
        <translation>Max distance</translation>
    </message>
    <message>
        <source>Min angle</source>
        <translation>Min angle</translation>
    </message>
    <message>
        <source>Max angle</source>
        <translation>Max angle</translation>
    </message>
    <message>
        <source>Show samples above threshold</source>
        <translation>Show samples above threshold</translation>
    </message>
    <message>
        <source>Show samples below threshold</source>
        <translation>Show samples below threshold</translation>
    </message>
    <message>
        <source>RCS Value for Xun App</source>
        <translation>RCS Value for Xun App</translation>
    </message>
    <message>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <source>RCS Suggested range</source>
        <translation>RCS Suggested range</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>Data persistence</source>
        <translation>Data persistence</translation>
    </message>
    <message>
        <source>Show only
latest samples</source>
        <translation>Show only
latest samples</translation>
    </message>
    <message>
        <source>Show also
oldest samples</source>
        <translation>Show also
oldest samples</translation>
    </message>
    <message>
        <source>Min RCS</source>
        <translation>Min RCS</translation>
    </message>
    <message>
        <source>Max RCS</source>
        <translation>Max RCS</translation>
    </message>
    <message>
        <source>Pure RCS normalized by range and azimuth then converted in dB</source>
        <translation>Pure RCS normalized by range and azimuth then converted in dB</translation>
    </message>
    <message>
        <source>X axis by Sample</source>
        <translation>X axis by Sample</translation>
    </message>
    <message>
        <source>by Sample</source>
        <translation>by Sample</translation>
    </message>
    <message>
        <source>X axis by Time</source>
        <translation>X axis by Time</translation>
    </message>
    <message>
        <source>Actions log</source>
        <translation>Actions log</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>Clear log</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Connection type: </source>
        <translation>Connection type: </translation>
    </message>
    <message>
        <source>Selected Sensor Id:</source>
        <translation>Selected Sensor Id:</translation>
    </message>
    <message>
        <source>XXX</source>
        <translation>XXX</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Show Log</translation>
    </message>
    <message>
        <source>Hide Log</source>
        <translation>Hide Log</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Field %1 length [cm]: </source>
        <translation>Field %1 length [cm]: </translation>
    </message>
    <message>
        <source>Field %1 left angle [deg]: </source>
        <translation>Field %1 left angle [deg]: </translation>
    </message>
    <message>
        <source>Field %1 right angle [deg]: </source>
        <translation>Field %1 right angle [deg]: </translation>
    </message>
    <message>
        <source>Min angle [deg]: </source>
        <translation>Min angle [deg]: </translation>
    </message>
    <message>
        <source>Max angle [deg]: </source>
        <translation>Max angle [deg]: </translation>
    </message>
    <message>
        <source>Min distance [cm]: </source>
        <translation>Min distance [cm]: </translation>
    </message>
    <message>
        <source>Max distance [cm]: </source>
        <translation>Max distance [cm]: </translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>Min RCS: </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>Max RCS: </translation>
    </message>
    <message>
        <source>Login refused by the controller: check the user name and password, then press START again</source>
        <translation>Login refused by the controller: check the user name and password, then press START again</translation>
    </message>
    <message>
        <source>Open logged data file</source>
        <translation>Open logged data file</translation>
    </message>
    <message>
        <source>Reading error</source>
        <translation>Reading error</translation>
    </message>
    <message>
        <source>Store data to file</source>
        <translation>Store data to file</translation>
    </message>
    <message>
        <source>You must first stop data acquisition</source>
        <translation>You must first stop data acquisition</translation>
    </message>
    <message>
        <source>Save logged data as file</source>
        <translation>Save logged data as file</translation>
    </message>
    <message>
        <source>Writing error</source>
        <translation>Writing error</translation>
    </message>
    <message>
        <source>Data saved to file: </source>
        <translation>Data saved to file: </translation>
    </message>
    <message>
        <source>Files compare open</source>
        <translation>Files compare open</translation>
    </message>
    <message>
        <source>Starting acquisition</source>
        <translation>Starting acquisition</translation>
    </message>
    <message>
        <source>Communication port not set</source>
        <translation>Communication port not set</translation>
    </message>
    <message>
        <source>No ZAN connection, check the cable and the selected serial port</source>
        <translation>No ZAN connection, check the cable and the selected serial port</translation>
    </message>
    <message>
        <source>Started acquiring</source>
        <translation>Started acquiring</translation>
    </message>
    <message>
        <source>Stopped acquiring</source>
        <translation>Stopped acquiring</translation>
    </message>
    <message>
        <source>Threshold low set to: </source>
        <translation>Threshold low set to: </translation>
    </message>
    <message>
        <source>Number of samples displayed set to: </source>
        <translation>Number of samples displayed set to: </translation>
    </message>
    <message>
        <source>Max distance displayed for bubbles chart set to: </source>
        <translation>Max distance displayed for bubbles chart set to: </translation>
    </message>
    <message>
        <source>Max distance accepted for samples set to: </source>
        <translation>Max distance accepted for samples set to: </translation>
    </message>
    <message>
        <source>Hide advanced charts</source>
        <translation>Hide advanced charts</translation>
    </message>
    <message>
        <source>The controller&apos;s firmware is not supported by this viewer</source>
        <translation>The controller&apos;s firmware is not supported by this viewer</translation>
    </message>
    <message>
        <source>No usable connection type: the viewer reads the controller over USB or HTTPS</source>
        <translation>No usable connection type: the viewer reads the controller over USB or HTTPS</translation>
    </message>
    <message>
        <source>The controller does not answer: check the cable or the address, then press START again</source>
        <translation>The controller does not answer: check the cable or the address, then press START again</translation>
    </message>
    <message>
        <source>%1 samples</source>
        <translation>%1 samples</translation>
    </message>
    <message>
        <source>This is not a file.</source>
        <translation>This is not a file.</translation>
    </message>
    <message>
        <source>The file is too large to hold RCS data.</source>
        <translation>The file is too large to hold RCS data.</translation>
    </message>
    <message>
        <source>The file holds no RCS data.</source>
        <translation>The file holds no RCS data.</translation>
    </message>
    <message>
        <source>RCS chart</source>
        <translation>RCS chart</translation>
    </message>
    <message>
        <source>Increase the distance shown</source>
        <translation>Increase the distance shown</translation>
    </message>
    <message>
        <source>Decrease the distance shown</source>
        <translation>Decrease the distance shown</translation>
    </message>
    <message>
        <source>Raise the RCS threshold</source>
        <translation>Raise the RCS threshold</translation>
    </message>
    <message>
        <source>Lower the RCS threshold</source>
        <translation>Lower the RCS threshold</translation>
    </message>
    <message>
        <source>The controller does not answer: waiting for it (STOP ends the acquisition)</source>
        <translation>The controller does not answer: waiting for it (STOP ends the acquisition)</translation>
    </message>
    <message>
        <source>There is no space left on the drive.</source>
        <translation>There is no space left on the drive.</translation>
    </message>
    <message>
        <source>The drive is read-only.</source>
        <translation>The drive is read-only.</translation>
    </message>
    <message>
        <source>You have no permission to write there.</source>
        <translation>You have no permission to write there.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>The folder does not exist.</translation>
    </message>
    <message>
        <source>%1 logo</source>
        <translation>%1 logo</translation>
    </message>
    <message>
        <source>Samples above the threshold shown</source>
        <translation>Samples above the threshold shown</translation>
    </message>
    <message>
        <source>Samples below the threshold shown</source>
        <translation>Samples below the threshold shown</translation>
    </message>
    <message>
        <source>The controller answers again</source>
        <translation>The controller answers again</translation>
    </message>
    <message>
        <source>Log cleared</source>
        <translation>Log cleared</translation>
    </message>
</context>
</TS>
