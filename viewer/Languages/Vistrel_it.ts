<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>C_DataRendererBubbles</name>
    <message>
        <source>Bubble chart</source>
        <translation>Grafico a bolle</translation>
    </message>
    <message>
        <source>Samples by distance and angle, over the detection fields</source>
        <translation>Campioni per distanza e angolo, sui campi di rilevamento</translation>
    </message>
</context>
<context>
    <name>C_DataRendererComparisonChart</name>
    <message>
        <source>normalized RCS</source>
        <translation>RCS normalizzato</translation>
    </message>
</context>
<context>
    <name>C_DataRendererFilteredChart</name>
    <message>
        <source>Filtered chart</source>
        <translation>Grafico filtrato</translation>
    </message>
</context>
<context>
    <name>FormFileComparison</name>
    <message>
        <source>Files comparison</source>
        <translation>Confronto file</translation>
    </message>
    <message>
        <source>Min RCS [dB]</source>
        <translation>RCS min [dB]</translation>
    </message>
    <message>
        <source>Max RCS [dB]</source>
        <translation>RCS max [dB]</translation>
    </message>
    <message>
        <source>Average highest RCS [dB]</source>
        <translation>Media degli RCS più alti [dB]</translation>
    </message>
    <message>
        <source>Average of the </source>
        <translation>Media dei </translation>
    </message>
    <message>
        <source> highest samples</source>
        <translation> campioni più alti</translation>
    </message>
    <message>
        <source>Min distance [cm]</source>
        <translation>Distanza min [cm]</translation>
    </message>
    <message>
        <source>Max distance [cm]</source>
        <translation>Distanza max [cm]</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>RCS min: </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>RCS max: </translation>
    </message>
    <message>
        <source>Min distance: </source>
        <translation>Distanza min: </translation>
    </message>
    <message>
        <source>Max distance: </source>
        <translation>Distanza max: </translation>
    </message>
    <message>
        <source>Average highest </source>
        <translation>Media dei più alti: </translation>
    </message>
</context>
<context>
    <name>FormMain</name>
    <message>
        <source>Select number of samples, starting from latest, shown on the bubble chart</source>
        <translation>Numero di campioni, a partire dal più recente, mostrati nel grafico a bolle</translation>
    </message>
    <message>
        <source>Raw RCS converted in dBs, then compensated on azimuth and range</source>
        <translation>RCS grezzo convertito in dB, poi compensato per azimut e distanza</translation>
    </message>
    <message>
        <source>RCS averaged on a small set of samples and only on the highest RCS values.
   The confidence index refers to the number of samples concurring to the average calculation</source>
        <translation>RCS mediato su un piccolo gruppo di campioni e solo sui valori RCS più alti.
   L&apos;indice di confidenza indica il numero di campioni che concorrono al calcolo della media</translation>
    </message>
    <message>
        <source>Vistrel</source>
        <translation>Vistrel</translation>
    </message>
    <message>
        <source>Save to file</source>
        <translation>Salva su file</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Apri file</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>Nome file:</translation>
    </message>
    <message>
        <source>Files compare</source>
        <translation>Confronta file</translation>
    </message>
    <message>
        <source>START acquiring</source>
        <translation>AVVIA acquisizione</translation>
    </message>
    <message>
        <source>STOP acquiring</source>
        <translation>FERMA acquisizione</translation>
    </message>
    <message>
        <source>Show advanced charts</source>
        <translation>Mostra grafici avanzati</translation>
    </message>
    <message>
        <source>Distance accepted</source>
        <translation>Distanza accettata</translation>
    </message>
    <message>
        <source>Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions</source>
        <translation>Imposta la distanza massima accettata, per scartare i falsi bersagli dovuti a riflessioni</translation>
    </message>
    <message>
        <source>Distance shown</source>
        <translation>Distanza mostrata</translation>
    </message>
    <message>
        <source>Max distance shown in the bubble chart</source>
        <translation>Distanza massima mostrata nel grafico a bolle</translation>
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
        <translation>Distanza min</translation>
    </message>
    <message>
        <source>Max distance</source>
        <translation>Distanza max</translation>
    </message>
    <message>
        <source>Min angle</source>
        <translation>Angolo min</translation>
    </message>
    <message>
        <source>Max angle</source>
        <translation>Angolo max</translation>
    </message>
    <message>
        <source>Show samples above threshold</source>
        <translation>Campioni sopra la soglia</translation>
    </message>
    <message>
        <source>Show samples below threshold</source>
        <translation>Campioni sotto la soglia</translation>
    </message>
    <message>
        <source>RCS Value for Xun App</source>
        <translation>Valore RCS per l&apos;applicazione</translation>
    </message>
    <message>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <source>RCS Suggested range</source>
        <translation>Intervallo RCS suggerito</translation>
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
        <translation>Persistenza dati</translation>
    </message>
    <message>
        <source>Show only
latest samples</source>
        <translation>Solo gli ultimi
campioni</translation>
    </message>
    <message>
        <source>Show also
oldest samples</source>
        <translation>Anche i campioni
più vecchi</translation>
    </message>
    <message>
        <source>Min RCS</source>
        <translation>RCS min</translation>
    </message>
    <message>
        <source>Max RCS</source>
        <translation>RCS max</translation>
    </message>
    <message>
        <source>Pure RCS normalized by range and azimuth then converted in dB</source>
        <translation>RCS puro normalizzato per distanza e azimut, poi convertito in dB</translation>
    </message>
    <message>
        <source>X axis by Sample</source>
        <translation>Asse X per campione</translation>
    </message>
    <message>
        <source>by Sample</source>
        <translation>per campione</translation>
    </message>
    <message>
        <source>X axis by Time</source>
        <translation>Asse X per tempo</translation>
    </message>
    <message>
        <source>Actions log</source>
        <translation>Registro azioni</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>Cancella registro</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>Connection type: </source>
        <translation>Tipo di connessione: </translation>
    </message>
    <message>
        <source>Selected Sensor Id:</source>
        <translation>Sensore selezionato:</translation>
    </message>
    <message>
        <source>XXX</source>
        <translation>XXX</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Mostra registro</translation>
    </message>
    <message>
        <source>Hide Log</source>
        <translation>Nascondi registro</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Field %1 length [cm]: </source>
        <translation>Lunghezza campo %1 [cm]: </translation>
    </message>
    <message>
        <source>Field %1 left angle [deg]: </source>
        <translation>Angolo sinistro campo %1 [gradi]: </translation>
    </message>
    <message>
        <source>Field %1 right angle [deg]: </source>
        <translation>Angolo destro campo %1 [gradi]: </translation>
    </message>
    <message>
        <source>Min angle [deg]: </source>
        <translation>Angolo min [gradi]: </translation>
    </message>
    <message>
        <source>Max angle [deg]: </source>
        <translation>Angolo max [gradi]: </translation>
    </message>
    <message>
        <source>Min distance [cm]: </source>
        <translation>Distanza min [cm]: </translation>
    </message>
    <message>
        <source>Max distance [cm]: </source>
        <translation>Distanza max [cm]: </translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>RCS min: </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>RCS max: </translation>
    </message>
    <message>
        <source>Login refused by the controller: check the user name and password, then press START again</source>
        <translation>Accesso rifiutato dal controllore: controllare utente e password, poi premere di nuovo AVVIA</translation>
    </message>
    <message>
        <source>Open logged data file</source>
        <translation>Apri file di dati</translation>
    </message>
    <message>
        <source>Reading error</source>
        <translation>Errore di lettura</translation>
    </message>
    <message>
        <source>Store data to file</source>
        <translation>Salva dati su file</translation>
    </message>
    <message>
        <source>You must first stop data acquisition</source>
        <translation>Fermare prima l&apos;acquisizione</translation>
    </message>
    <message>
        <source>Save logged data as file</source>
        <translation>Salva dati come file</translation>
    </message>
    <message>
        <source>Writing error</source>
        <translation>Errore di scrittura</translation>
    </message>
    <message>
        <source>Data saved to file: </source>
        <translation>Dati salvati su file: </translation>
    </message>
    <message>
        <source>Files compare open</source>
        <translation>Confronto file aperto</translation>
    </message>
    <message>
        <source>Starting acquisition</source>
        <translation>Avvio acquisizione</translation>
    </message>
    <message>
        <source>Communication port not set</source>
        <translation>Porta di comunicazione non impostata</translation>
    </message>
    <message>
        <source>No ZAN connection, check the cable and the selected serial port</source>
        <translation>Nessuna connessione ZAN, controllare il cavo e la porta seriale selezionata</translation>
    </message>
    <message>
        <source>Started acquiring</source>
        <translation>Acquisizione avviata</translation>
    </message>
    <message>
        <source>Stopped acquiring</source>
        <translation>Acquisizione fermata</translation>
    </message>
    <message>
        <source>Threshold low set to: </source>
        <translation>Soglia bassa impostata a: </translation>
    </message>
    <message>
        <source>Number of samples displayed set to: </source>
        <translation>Numero di campioni mostrati: </translation>
    </message>
    <message>
        <source>Max distance displayed for bubbles chart set to: </source>
        <translation>Distanza max del grafico a bolle: </translation>
    </message>
    <message>
        <source>Max distance accepted for samples set to: </source>
        <translation>Distanza max accettata: </translation>
    </message>
    <message>
        <source>Hide advanced charts</source>
        <translation>Nascondi grafici avanzati</translation>
    </message>
    <message>
        <source>The controller&apos;s firmware is not supported by this viewer</source>
        <translation>Il firmware del controller non è supportato da questo visualizzatore</translation>
    </message>
    <message>
        <source>No usable connection type: the viewer reads the controller over USB or HTTPS</source>
        <translation>Nessun tipo di connessione utilizzabile: il visualizzatore legge il controller via USB o HTTPS</translation>
    </message>
    <message>
        <source>The controller does not answer: check the cable or the address, then press START again</source>
        <translation>Il controller non risponde: controllare il cavo o l&apos;indirizzo, poi premere di nuovo AVVIA</translation>
    </message>
    <message>
        <source>%1 samples</source>
        <translation>%1 campioni</translation>
    </message>
    <message>
        <source>This is not a file.</source>
        <translation>Questo non è un file.</translation>
    </message>
    <message>
        <source>The file is too large to hold RCS data.</source>
        <translation>Il file è troppo grande per contenere dati RCS.</translation>
    </message>
    <message>
        <source>The file holds no RCS data.</source>
        <translation>Il file non contiene dati RCS.</translation>
    </message>
    <message>
        <source>RCS chart</source>
        <translation>Grafico RCS</translation>
    </message>
    <message>
        <source>Increase the distance shown</source>
        <translation>Aumentare la distanza mostrata</translation>
    </message>
    <message>
        <source>Decrease the distance shown</source>
        <translation>Ridurre la distanza mostrata</translation>
    </message>
    <message>
        <source>Raise the RCS threshold</source>
        <translation>Alzare la soglia RCS</translation>
    </message>
    <message>
        <source>Lower the RCS threshold</source>
        <translation>Abbassare la soglia RCS</translation>
    </message>
    <message>
        <source>The controller does not answer: waiting for it (STOP ends the acquisition)</source>
        <translation>Il controller non risponde: in attesa di risposta (FERMA termina l&apos;acquisizione)</translation>
    </message>
    <message>
        <source>There is no space left on the drive.</source>
        <translation>Non c&apos;è più spazio sull&apos;unità.</translation>
    </message>
    <message>
        <source>The drive is read-only.</source>
        <translation>L&apos;unità è di sola lettura.</translation>
    </message>
    <message>
        <source>You have no permission to write there.</source>
        <translation>Non si dispone dell&apos;autorizzazione a scrivere lì.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>La cartella non esiste.</translation>
    </message>
    <message>
        <source>%1 logo</source>
        <translation>Logo %1</translation>
    </message>
    <message>
        <source>Samples above the threshold shown</source>
        <translation>Campioni sopra la soglia mostrati</translation>
    </message>
    <message>
        <source>Samples below the threshold shown</source>
        <translation>Campioni sotto la soglia mostrati</translation>
    </message>
    <message>
        <source>The controller answers again</source>
        <translation>Il controller risponde di nuovo</translation>
    </message>
    <message>
        <source>Log cleared</source>
        <translation>Registro cancellato</translation>
    </message>
</context>
</TS>
