<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>C_DataRendererBubbles</name>
    <message>
        <source>Bubble chart</source>
        <translation>Blasendiagramm</translation>
    </message>
    <message>
        <source>Samples by distance and angle, over the detection fields</source>
        <translation>Werte nach Entfernung und Winkel über den Erfassungsfeldern</translation>
    </message>
</context>
<context>
    <name>C_DataRendererComparisonChart</name>
    <message>
        <source>normalized RCS</source>
        <translation>Normierter RCS</translation>
    </message>
</context>
<context>
    <name>C_DataRendererFilteredChart</name>
    <message>
        <source>Filtered chart</source>
        <translation>Gefiltertes Diagramm</translation>
    </message>
</context>
<context>
    <name>FormFileComparison</name>
    <message>
        <source>Files comparison</source>
        <translation>Dateivergleich</translation>
    </message>
    <message>
        <source>Min RCS [dB]</source>
        <translation>Min. RCS [dB]</translation>
    </message>
    <message>
        <source>Max RCS [dB]</source>
        <translation>Max. RCS [dB]</translation>
    </message>
    <message>
        <source>Average highest RCS [dB]</source>
        <translation>Mittel der höchsten RCS [dB]</translation>
    </message>
    <message>
        <source>Average of the </source>
        <translation>Mittelwert der </translation>
    </message>
    <message>
        <source> highest samples</source>
        <translation> höchsten Werte</translation>
    </message>
    <message>
        <source>Min distance [cm]</source>
        <translation>Min. Entfernung [cm]</translation>
    </message>
    <message>
        <source>Max distance [cm]</source>
        <translation>Max. Entfernung [cm]</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>Min. RCS: </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>Max. RCS: </translation>
    </message>
    <message>
        <source>Min distance: </source>
        <translation>Min. Entfernung: </translation>
    </message>
    <message>
        <source>Max distance: </source>
        <translation>Max. Entfernung: </translation>
    </message>
    <message>
        <source>Average highest </source>
        <translation>Mittel der höchsten: </translation>
    </message>
</context>
<context>
    <name>FormMain</name>
    <message>
        <source>Select number of samples, starting from latest, shown on the bubble chart</source>
        <translation>Anzahl der Werte, ab dem neuesten, im Blasendiagramm</translation>
    </message>
    <message>
        <source>Raw RCS converted in dBs, then compensated on azimuth and range</source>
        <translation>Roh-RCS in dB umgerechnet, dann nach Azimut und Entfernung kompensiert</translation>
    </message>
    <message>
        <source>RCS averaged on a small set of samples and only on the highest RCS values.
   The confidence index refers to the number of samples concurring to the average calculation</source>
        <translation>RCS gemittelt über wenige Werte und nur über die höchsten RCS-Werte.
   Der Vertrauensindex gibt an, wie viele Werte in den Mittelwert eingehen</translation>
    </message>
    <message>
        <source>Vistrel</source>
        <translation>Vistrel</translation>
    </message>
    <message>
        <source>Save to file</source>
        <translation>In Datei speichern</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>Dateiname:</translation>
    </message>
    <message>
        <source>Files compare</source>
        <translation>Dateien vergleichen</translation>
    </message>
    <message>
        <source>START acquiring</source>
        <translation>Erfassung STARTEN</translation>
    </message>
    <message>
        <source>STOP acquiring</source>
        <translation>Erfassung STOPPEN</translation>
    </message>
    <message>
        <source>Show advanced charts</source>
        <translation>Erweiterte Diagramme anzeigen</translation>
    </message>
    <message>
        <source>Distance accepted</source>
        <translation>Akzeptierte Entfernung</translation>
    </message>
    <message>
        <source>Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions</source>
        <translation>Legt die maximale akzeptierte Entfernung fest, um Scheinziele durch Reflexionen zu verwerfen</translation>
    </message>
    <message>
        <source>Distance shown</source>
        <translation>Angezeigte Entfernung</translation>
    </message>
    <message>
        <source>Max distance shown in the bubble chart</source>
        <translation>Maximale angezeigte Entfernung im Blasendiagramm</translation>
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
        <translation>Min. Entfernung</translation>
    </message>
    <message>
        <source>Max distance</source>
        <translation>Max. Entfernung</translation>
    </message>
    <message>
        <source>Min angle</source>
        <translation>Min. Winkel</translation>
    </message>
    <message>
        <source>Max angle</source>
        <translation>Max. Winkel</translation>
    </message>
    <message>
        <source>Show samples above threshold</source>
        <translation>Werte über der Schwelle</translation>
    </message>
    <message>
        <source>Show samples below threshold</source>
        <translation>Werte unter der Schwelle</translation>
    </message>
    <message>
        <source>RCS Value for Xun App</source>
        <translation>RCS-Wert für die Anwendung</translation>
    </message>
    <message>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <source>RCS Suggested range</source>
        <translation>Empfohlener RCS-Bereich</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min.</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max.</translation>
    </message>
    <message>
        <source>Data persistence</source>
        <translation>Persistenz der Daten</translation>
    </message>
    <message>
        <source>Show only
latest samples</source>
        <translation>Nur neueste
Werte</translation>
    </message>
    <message>
        <source>Show also
oldest samples</source>
        <translation>Auch älteste
Werte</translation>
    </message>
    <message>
        <source>Min RCS</source>
        <translation>Min. RCS</translation>
    </message>
    <message>
        <source>Max RCS</source>
        <translation>Max. RCS</translation>
    </message>
    <message>
        <source>Pure RCS normalized by range and azimuth then converted in dB</source>
        <translation>Reiner RCS, nach Entfernung und Azimut normiert, dann in dB umgerechnet</translation>
    </message>
    <message>
        <source>X axis by Sample</source>
        <translation>X-Achse nach Wert</translation>
    </message>
    <message>
        <source>by Sample</source>
        <translation>nach Wert</translation>
    </message>
    <message>
        <source>X axis by Time</source>
        <translation>X-Achse nach Zeit</translation>
    </message>
    <message>
        <source>Actions log</source>
        <translation>Aktionsprotokoll</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>Protokoll leeren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Connection type: </source>
        <translation>Verbindungsart: </translation>
    </message>
    <message>
        <source>Selected Sensor Id:</source>
        <translation>Gewählter Sensor:</translation>
    </message>
    <message>
        <source>XXX</source>
        <translation>XXX</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Protokoll zeigen</translation>
    </message>
    <message>
        <source>Hide Log</source>
        <translation>Protokoll ausblenden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Field %1 length [cm]: </source>
        <translation>Länge Feld %1 [cm]: </translation>
    </message>
    <message>
        <source>Field %1 left angle [deg]: </source>
        <translation>Linker Winkel Feld %1 [Grad]: </translation>
    </message>
    <message>
        <source>Field %1 right angle [deg]: </source>
        <translation>Rechter Winkel Feld %1 [Grad]: </translation>
    </message>
    <message>
        <source>Min angle [deg]: </source>
        <translation>Min. Winkel [Grad]: </translation>
    </message>
    <message>
        <source>Max angle [deg]: </source>
        <translation>Max. Winkel [Grad]: </translation>
    </message>
    <message>
        <source>Min distance [cm]: </source>
        <translation>Min. Entfernung [cm]: </translation>
    </message>
    <message>
        <source>Max distance [cm]: </source>
        <translation>Max. Entfernung [cm]: </translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>Min. RCS: </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>Max. RCS: </translation>
    </message>
    <message>
        <source>Login refused by the controller: check the user name and password, then press START again</source>
        <translation>Anmeldung von der Steuerung abgelehnt: Benutzername und Passwort prüfen, dann erneut STARTEN drücken</translation>
    </message>
    <message>
        <source>Open logged data file</source>
        <translation>Datendatei öffnen</translation>
    </message>
    <message>
        <source>Reading error</source>
        <translation>Lesefehler</translation>
    </message>
    <message>
        <source>Store data to file</source>
        <translation>Daten in Datei speichern</translation>
    </message>
    <message>
        <source>You must first stop data acquisition</source>
        <translation>Zuerst die Erfassung stoppen</translation>
    </message>
    <message>
        <source>Save logged data as file</source>
        <translation>Daten speichern unter</translation>
    </message>
    <message>
        <source>Writing error</source>
        <translation>Schreibfehler</translation>
    </message>
    <message>
        <source>Data saved to file: </source>
        <translation>Daten gespeichert in: </translation>
    </message>
    <message>
        <source>Files compare open</source>
        <translation>Dateivergleich geöffnet</translation>
    </message>
    <message>
        <source>Starting acquisition</source>
        <translation>Erfassung starten</translation>
    </message>
    <message>
        <source>Communication port not set</source>
        <translation>Kommunikationsanschluss nicht festgelegt</translation>
    </message>
    <message>
        <source>No ZAN connection, check the cable and the selected serial port</source>
        <translation>Keine ZAN-Verbindung, Kabel und gewählten seriellen Anschluss prüfen</translation>
    </message>
    <message>
        <source>Started acquiring</source>
        <translation>Erfassung gestartet</translation>
    </message>
    <message>
        <source>Stopped acquiring</source>
        <translation>Erfassung gestoppt</translation>
    </message>
    <message>
        <source>Threshold low set to: </source>
        <translation>Untere Schwelle gesetzt auf: </translation>
    </message>
    <message>
        <source>Number of samples displayed set to: </source>
        <translation>Anzahl angezeigter Werte: </translation>
    </message>
    <message>
        <source>Max distance displayed for bubbles chart set to: </source>
        <translation>Max. Entfernung im Blasendiagramm: </translation>
    </message>
    <message>
        <source>Max distance accepted for samples set to: </source>
        <translation>Max. akzeptierte Entfernung: </translation>
    </message>
    <message>
        <source>Hide advanced charts</source>
        <translation>Erweiterte Diagramme ausblenden</translation>
    </message>
    <message>
        <source>The controller&apos;s firmware is not supported by this viewer</source>
        <translation>Die Firmware der Steuerung wird von diesem Viewer nicht unterstützt</translation>
    </message>
    <message>
        <source>No usable connection type: the viewer reads the controller over USB or HTTPS</source>
        <translation>Keine nutzbare Verbindungsart: Der Viewer liest die Steuerung über USB oder HTTPS</translation>
    </message>
    <message>
        <source>The controller does not answer: check the cable or the address, then press START again</source>
        <translation>Die Steuerung antwortet nicht: Kabel oder Adresse prüfen, dann erneut STARTEN drücken</translation>
    </message>
    <message>
        <source>%1 samples</source>
        <translation>%1 Werte</translation>
    </message>
    <message>
        <source>This is not a file.</source>
        <translation>Dies ist keine Datei.</translation>
    </message>
    <message>
        <source>The file is too large to hold RCS data.</source>
        <translation>Die Datei ist zu groß für RCS-Daten.</translation>
    </message>
    <message>
        <source>The file holds no RCS data.</source>
        <translation>Die Datei enthält keine RCS-Daten.</translation>
    </message>
    <message>
        <source>RCS chart</source>
        <translation>RCS-Diagramm</translation>
    </message>
    <message>
        <source>Increase the distance shown</source>
        <translation>Angezeigte Entfernung vergrößern</translation>
    </message>
    <message>
        <source>Decrease the distance shown</source>
        <translation>Angezeigte Entfernung verkleinern</translation>
    </message>
    <message>
        <source>Raise the RCS threshold</source>
        <translation>RCS-Schwelle erhöhen</translation>
    </message>
    <message>
        <source>Lower the RCS threshold</source>
        <translation>RCS-Schwelle senken</translation>
    </message>
    <message>
        <source>The controller does not answer: waiting for it (STOP ends the acquisition)</source>
        <translation>Die Steuerung antwortet nicht: Warten auf Antwort (STOPPEN beendet die Erfassung)</translation>
    </message>
    <message>
        <source>There is no space left on the drive.</source>
        <translation>Auf dem Laufwerk ist kein Platz mehr frei.</translation>
    </message>
    <message>
        <source>The drive is read-only.</source>
        <translation>Das Laufwerk ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>You have no permission to write there.</source>
        <translation>Sie haben keine Berechtigung, dort zu schreiben.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Der Ordner existiert nicht.</translation>
    </message>
    <message>
        <source>%1 logo</source>
        <translation>%1-Logo</translation>
    </message>
    <message>
        <source>Samples above the threshold shown</source>
        <translation>Werte über der Schwelle werden angezeigt</translation>
    </message>
    <message>
        <source>Samples below the threshold shown</source>
        <translation>Werte unter der Schwelle werden angezeigt</translation>
    </message>
    <message>
        <source>The controller answers again</source>
        <translation>Die Steuerung antwortet wieder</translation>
    </message>
    <message>
        <source>Log cleared</source>
        <translation>Protokoll geleert</translation>
    </message>
</context>
</TS>
