<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>C_DataRendererBubbles</name>
    <message>
        <source>Bubble chart</source>
        <translation>Graphique à bulles</translation>
    </message>
    <message>
        <source>Samples by distance and angle, over the detection fields</source>
        <translation>Échantillons selon la distance et l&apos;angle, sur les champs de détection</translation>
    </message>
</context>
<context>
    <name>C_DataRendererComparisonChart</name>
    <message>
        <source>normalized RCS</source>
        <translation>RCS normalisé</translation>
    </message>
</context>
<context>
    <name>C_DataRendererFilteredChart</name>
    <message>
        <source>Filtered chart</source>
        <translation>Graphique filtré</translation>
    </message>
</context>
<context>
    <name>FormFileComparison</name>
    <message>
        <source>Files comparison</source>
        <translation>Comparaison de fichiers</translation>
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
        <translation>Moyenne des RCS les plus élevés [dB]</translation>
    </message>
    <message>
        <source>Average of the </source>
        <translation>Moyenne des </translation>
    </message>
    <message>
        <source> highest samples</source>
        <translation> échantillons les plus élevés</translation>
    </message>
    <message>
        <source>Min distance [cm]</source>
        <translation>Distance min [cm]</translation>
    </message>
    <message>
        <source>Max distance [cm]</source>
        <translation>Distance max [cm]</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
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
        <source>Min distance: </source>
        <translation>Distance min : </translation>
    </message>
    <message>
        <source>Max distance: </source>
        <translation>Distance max : </translation>
    </message>
    <message>
        <source>Average highest </source>
        <translation>Moyenne des plus élevés : </translation>
    </message>
</context>
<context>
    <name>FormMain</name>
    <message>
        <source>Select number of samples, starting from latest, shown on the bubble chart</source>
        <translation>Nombre d&apos;échantillons, à partir du plus récent, affichés sur le graphique à bulles</translation>
    </message>
    <message>
        <source>Raw RCS converted in dBs, then compensated on azimuth and range</source>
        <translation>RCS brut converti en dB, puis compensé en azimut et en distance</translation>
    </message>
    <message>
        <source>RCS averaged on a small set of samples and only on the highest RCS values.
   The confidence index refers to the number of samples concurring to the average calculation</source>
        <translation>RCS moyenné sur un petit groupe d&apos;échantillons, seulement sur les valeurs RCS les plus élevées.
   L&apos;indice de confiance indique le nombre d&apos;échantillons qui contribuent au calcul de la moyenne</translation>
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
        <translation>DÉMARRER l&apos;acquisition</translation>
    </message>
    <message>
        <source>STOP acquiring</source>
        <translation>ARRÊTER l&apos;acquisition</translation>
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
        <translation>Règle la distance maximale acceptée, pour écarter les fausses cibles dues aux réflexions</translation>
    </message>
    <message>
        <source>Distance shown</source>
        <translation>Distance affichée</translation>
    </message>
    <message>
        <source>Max distance shown in the bubble chart</source>
        <translation>Distance maximale affichée dans le graphique à bulles</translation>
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
        <translation>Valeur RCS pour l&apos;application</translation>
    </message>
    <message>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <source>RCS Suggested range</source>
        <translation>Plage RCS conseillée</translation>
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
        <translation>RCS min</translation>
    </message>
    <message>
        <source>Max RCS</source>
        <translation>RCS max</translation>
    </message>
    <message>
        <source>Pure RCS normalized by range and azimuth then converted in dB</source>
        <translation>RCS pur normalisé en distance et en azimut, puis converti en dB</translation>
    </message>
    <message>
        <source>X axis by Sample</source>
        <translation>Axe X par échantillon</translation>
    </message>
    <message>
        <source>by Sample</source>
        <translation>par échantillon</translation>
    </message>
    <message>
        <source>X axis by Time</source>
        <translation>Axe X par temps</translation>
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
        <translation>XXX</translation>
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
        <translation>Connexion refusée par le contrôleur : vérifiez l&apos;utilisateur et le mot de passe, puis appuyez de nouveau sur DÉMARRER</translation>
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
        <translation>Arrêtez d&apos;abord l&apos;acquisition</translation>
    </message>
    <message>
        <source>Save logged data as file</source>
        <translation>Enregistrer les données sous</translation>
    </message>
    <message>
        <source>Writing error</source>
        <translation>Erreur d&apos;écriture</translation>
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
        <translation>Démarrage de l&apos;acquisition</translation>
    </message>
    <message>
        <source>Communication port not set</source>
        <translation>Port de communication non défini</translation>
    </message>
    <message>
        <source>No ZAN connection, check the cable and the selected serial port</source>
        <translation>Pas de connexion ZAN, vérifiez le câble et le port série choisi</translation>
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
        <translation>Nombre d&apos;échantillons affichés : </translation>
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
    <message>
        <source>The controller&apos;s firmware is not supported by this viewer</source>
        <translation>Le micrologiciel du contrôleur n&apos;est pas pris en charge par ce visualiseur</translation>
    </message>
    <message>
        <source>No usable connection type: the viewer reads the controller over USB or HTTPS</source>
        <translation>Aucun type de connexion utilisable : le visualiseur lit le contrôleur par USB ou HTTPS</translation>
    </message>
    <message>
        <source>The controller does not answer: check the cable or the address, then press START again</source>
        <translation>Le contrôleur ne répond pas : vérifiez le câble ou l&apos;adresse, puis appuyez de nouveau sur DÉMARRER</translation>
    </message>
    <message>
        <source>%1 samples</source>
        <translation>%1 échantillons</translation>
    </message>
    <message>
        <source>This is not a file.</source>
        <translation>Ce n&apos;est pas un fichier.</translation>
    </message>
    <message>
        <source>The file is too large to hold RCS data.</source>
        <translation>Le fichier est trop volumineux pour contenir des données RCS.</translation>
    </message>
    <message>
        <source>The file holds no RCS data.</source>
        <translation>Le fichier ne contient aucune donnée RCS.</translation>
    </message>
    <message>
        <source>RCS chart</source>
        <translation>Graphique RCS</translation>
    </message>
    <message>
        <source>Increase the distance shown</source>
        <translation>Augmenter la distance affichée</translation>
    </message>
    <message>
        <source>Decrease the distance shown</source>
        <translation>Diminuer la distance affichée</translation>
    </message>
    <message>
        <source>Raise the RCS threshold</source>
        <translation>Relever le seuil RCS</translation>
    </message>
    <message>
        <source>Lower the RCS threshold</source>
        <translation>Abaisser le seuil RCS</translation>
    </message>
    <message>
        <source>The controller does not answer: waiting for it (STOP ends the acquisition)</source>
        <translation>Le contrôleur ne répond pas : attente de sa réponse (ARRÊTER termine l&apos;acquisition)</translation>
    </message>
    <message>
        <source>There is no space left on the drive.</source>
        <translation>Il n&apos;y a plus de place sur le disque.</translation>
    </message>
    <message>
        <source>The drive is read-only.</source>
        <translation>Le disque est en lecture seule.</translation>
    </message>
    <message>
        <source>You have no permission to write there.</source>
        <translation>Vous n&apos;avez pas le droit d&apos;écrire à cet endroit.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>Le dossier n&apos;existe pas.</translation>
    </message>
    <message>
        <source>%1 logo</source>
        <translation>Logo %1</translation>
    </message>
    <message>
        <source>Samples above the threshold shown</source>
        <translation>Échantillons au-dessus du seuil affichés</translation>
    </message>
    <message>
        <source>Samples below the threshold shown</source>
        <translation>Échantillons sous le seuil affichés</translation>
    </message>
    <message>
        <source>The controller answers again</source>
        <translation>Le contrôleur répond de nouveau</translation>
    </message>
    <message>
        <source>Log cleared</source>
        <translation>Journal effacé</translation>
    </message>
</context>
</TS>
