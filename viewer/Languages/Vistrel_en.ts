<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>FormMain</name>
    <message>
        <source>Select number of samples, starting from latest, shown on the bubble chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raw RCS converted in dBs, then compensated on azimuth and range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RCS averaged on a small set of samples and only on the highest RCS values.
   The confidence index refers to the number of samples concurring to the average calculation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vistrel</source>
        <translation>Vistrel</translation>
    </message>
    <message>
        <source>Save to file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files compare</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>START acquiring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STOP acquiring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show advanced charts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distance accepted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distance shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max distance shown in the bubble chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min distance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max distance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show samples above threshold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show samples below threshold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RCS Value for Xun App</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RCS Suggested range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data persistence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show only
latest samples</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show also
oldest samples</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min RCS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max RCS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pure RCS normalized by range and azimuth then converted in dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X axis by Sample</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>by Sample</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X axis by Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection type: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected Sensor Id:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field %1 length [cm]: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field %1 left angle [deg]: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field %1 right angle [deg]: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min angle [deg]: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max angle [deg]: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min distance [cm]: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max distance [cm]: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login refused by the controller: check the user name and password, then press START again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open logged data file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Store data to file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You must first stop data acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save logged data as file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data saved to file: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files compare open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting acquisition</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Communication port not set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No ZAN connection, check the cable and the selected serial port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Started acquiring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped acquiring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Threshold low set to: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of samples displayed set to: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max distance displayed for bubbles chart set to: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max distance accepted for samples set to: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide advanced charts</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
