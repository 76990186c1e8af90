<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>FormMain</name>
    <message>
        <source>Select number of samples, starting from latest, shown on the bubble chart</source>
        <translation>Nombre d'échantillons, à partir du plus récent, affichés sur le graphique à bulles</translation>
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
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Ouvrir un fichier</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>Nom du fichier :</translation>
    </message>
    <message>
        <source>Files compare</source>
        <translation>Comparer des fichiers</translation>
    </message>
    <message>
        <source>START acquiring</source>
        <translation>DÉMARRER l'acquisition</translation>
    </message>
    <message>
        <source>STOP acquiring</source>
        <translation>ARRÊTER l'acquisition</translation>
    </message>
    <message>
        <source>Show advanced charts</source>
        <translation>Afficher les graphiques avancés</translation>
    </message>
    <message>
        <source>Distance accepted</source>
        <translation>Distance acceptée</translation>
    </message>
    <message>
        <source>Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distance shown</source>
        <translation>Distance affichée</translation>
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
        <translation>Distance min</translation>
    </message>
    <message>
        <source>Max distance</source>
        <translation>Distance max</translation>
    </message>
    <message>
        <source>Min angle</source>
        <translation>Angle min</translation>
    </message>
    <message>
        <source>Max angle</source>
        <translation>Angle max</translation>
    </message>
    <message>
        <source>Show samples above threshold</source>
        <translation>Échantillons au-dessus du seuil</translation>
    </message>
    <message>
        <source>Show samples below threshold</source>
        <translation>Échantillons sous le seuil</translation>
    </message>
    <message>
        <source>RCS Value for Xun App</source>
        <translation>Valeur RCS pour l'application</translation>
    </message>
    <message>
        <source>--</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RCS Suggested range</source>
        <translation>Plage RCS conseillée</translation>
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
        <translation>Persistance des données</translation>
    </message>
    <message>
        <source>Show only
latest samples</source>
        <translation>Derniers échantillons
seulement</translation>
    </message>
    <message>
        <source>Show also
oldest samples</source>
        <translation>Aussi les plus
anciens</translation>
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
        <translation>Journal des actions</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>Effacer le journal</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Connection type: </source>
        <translation>Type de connexion : </translation>
    </message>
    <message>
        <source>Selected Sensor Id:</source>
        <translation>Capteur choisi :</translation>
    </message>
    <message>
        <source>XXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Afficher le journal</translation>
    </message>
    <message>
        <source>Hide Log</source>
        <translation>Masquer le journal</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Field %1 length [cm]: </source>
        <translation>Longueur du champ %1 [cm] : </translation>
    </message>
    <message>
        <source>Field %1 left angle [deg]: </source>
        <translation>Angle gauche du champ %1 [deg] : </translation>
    </message>
    <message>
        <source>Field %1 right angle [deg]: </source>
        <translation>Angle droit du champ %1 [deg] : </translation>
    </message>
    <message>
        <source>Min angle [deg]: </source>
        <translation>Angle min [deg] : </translation>
    </message>
    <message>
        <source>Max angle [deg]: </source>
        <translation>Angle max [deg] : </translation>
    </message>
    <message>
        <source>Min distance [cm]: </source>
        <translation>Distance min [cm] : </translation>
    </message>
    <message>
        <source>Max distance [cm]: </source>
        <translation>Distance max [cm] : </translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>RCS min : </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>RCS max : </translation>
    </message>
    <message>
        <source>Login refused by the controller: check the user name and password, then press START again</source>
        <translation>Connexion refusée par le contrôleur : vérifiez l'utilisateur et le mot de passe, puis appuyez de nouveau sur DÉMARRER</translation>
    </message>
    <message>
        <source>Open logged data file</source>
        <translation>Ouvrir un fichier de données</translation>
    </message>
    <message>
        <source>Reading error</source>
        <translation>Erreur de lecture</translation>
    </message>
    <message>
        <source>Store data to file</source>
        <translation>Enregistrer les données</translation>
    </message>
    <message>
        <source>You must first stop data acquisition</source>
        <translation>Arrêtez d'abord l'acquisition</translation>
    </message>
    <message>
        <source>Save logged data as file</source>
        <translation>Enregistrer les données sous</translation>
    </message>
    <message>
        <source>Writing error</source>
        <translation>Erreur d'écriture</translation>
    </message>
    <message>
        <source>Data saved to file: </source>
        <translation>Données enregistrées dans : </translation>
    </message>
    <message>
        <source>Files compare open</source>
        <translation>Comparaison de fichiers ouverte</translation>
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
        <translation>Acquisition démarrée</translation>
    </message>
    <message>
        <source>Stopped acquiring</source>
        <translation>Acquisition arrêtée</translation>
    </message>
    <message>
        <source>Threshold low set to: </source>
        <translation>Seuil bas réglé à : </translation>
    </message>
    <message>
        <source>Number of samples displayed set to: </source>
        <translation>Nombre d'échantillons affichés : </translation>
    </message>
    <message>
        <source>Max distance displayed for bubbles chart set to: </source>
        <translation>Distance max du graphique à bulles : </translation>
    </message>
    <message>
        <source>Max distance accepted for samples set to: </source>
        <translation>Distance max acceptée : </translation>
    </message>
    <message>
        <source>Hide advanced charts</source>
        <translation>Masquer les graphiques avancés</translation>
    </message>
</context>
</TS>
