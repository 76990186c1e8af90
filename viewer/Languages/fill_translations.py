#!/usr/bin/env python3
"""Fills the translations of the viewer's .ts files from the tables below (after lupdate has listed the texts, from
the top folder: lupdate -locations none viewer/model viewer/charts viewer/app -ts viewer/Languages/*.ts).
Texts without an entry stay unfinished, show in English and are listed on standard error; the English file keeps
the texts of the code as its translations. Only a run as a program writes (python3
viewer/Languages/fill_translations.py); imported, for its table, it writes nothing.

Chinese and Japanese write no spaces between words, and Qt finds no word ends in them: in those two columns a "|"
marks each place where a caption, a button or a notice may break its line. It becomes the zero width space that
the viewer breaks at and never shows; a line breaks nowhere else inside a run of their characters."""
import os
import re
import sys
import xml.sax.saxutils as sx

HERE = os.path.dirname(os.path.abspath(__file__))

# English text: (fr, es, de, it, zh, ja)
T = {
    "Vistrel": ("Vistrel",) * 6,
    "The controller does not answer: check the cable or the address, then press START again": ("Le contrôleur ne répond pas : vérifiez le câble ou l'adresse, puis appuyez de nouveau sur DÉMARRER", "El controlador no responde: compruebe el cable o la dirección y pulse INICIAR de nuevo", "Die Steuerung antwortet nicht: Kabel oder Adresse prüfen, dann erneut STARTEN drücken", "Il controller non risponde: controllare il cavo o l'indirizzo, poi premere di nuovo AVVIA", "控制器|无响应：|请检查|电缆或|地址，|然后|再次|按“开始”", "コントローラーが|応答しません。|ケーブルまたは|アドレスを|確認してから、|もう一度|開始を|押してください"),
    "The controller's firmware is not supported by this viewer": ("Le micrologiciel du contrôleur n'est pas pris en charge par ce visualiseur", "Este visor no admite el firmware del controlador", "Die Firmware der Steuerung wird von diesem Viewer nicht unterstützt", "Il firmware del controller non è supportato da questo visualizzatore", "此|查看器|不支持|该|控制器的|固件", "この|ビューアーは|コントローラーの|ファームウェアに|対応していません"),
    "No usable connection type: the viewer reads the controller over USB or HTTPS": ("Aucun type de connexion utilisable : le visualiseur lit le contrôleur par USB ou HTTPS", "Ningún tipo de conexión utilizable: el visor lee el controlador por USB o HTTPS", "Keine nutzbare Verbindungsart: Der Viewer liest die Steuerung über USB oder HTTPS", "Nessun tipo di connessione utilizzabile: il visualizzatore legge il controller via USB o HTTPS", "没有|可用的|连接|类型：|查看器|通过 USB 或 HTTPS |读取|控制器", "使用できる|接続|タイプが|ありません。|ビューアーは USB または HTTPS で|コントローラーを|読み取ります"),
    "%1 samples": ("%1 échantillons", "%1 muestras", "%1 Werte", "%1 campioni", "%1 个样本", "%1 サンプル"),
    "This is not a file.": ("Ce n'est pas un fichier.", "No es un archivo.", "Dies ist keine Datei.", "Questo non è un file.", "这不是文件。", "これはファイルではありません。"),
    "The file is too large to hold RCS data.": ("Le fichier est trop volumineux pour contenir des données RCS.", "El archivo es demasiado grande para contener datos RCS.", "Die Datei ist zu groß für RCS-Daten.", "Il file è troppo grande per contenere dati RCS.", "文件太大，不可能是 RCS 数据。", "ファイルが大きすぎるため RCS データではありません。"),
    "The file holds no RCS data.": ("Le fichier ne contient aucune donnée RCS.", "El archivo no contiene datos RCS.", "Die Datei enthält keine RCS-Daten.", "Il file non contiene dati RCS.", "文件不含 RCS 数据。", "ファイルに RCS データがありません。"),
    "Save to file": ("Enregistrer", "Guardar en archivo", "In Datei speichern", "Salva su file", "保存到|文件", "ファイルに|保存"),
    "Open file": ("Ouvrir un fichier", "Abrir archivo", "Datei öffnen", "Apri file", "打开|文件", "ファイルを|開く"),
    "File name:": ("Nom du fichier :", "Nombre de archivo:", "Dateiname:", "Nome file:", "文件名：", "ファイル名:"),
    "Files compare": ("Comparer des fichiers", "Comparar archivos", "Dateien vergleichen", "Confronta file", "文件|比较", "ファイル|比較"),
    "START acquiring": ("DÉMARRER l'acquisition", "INICIAR adquisición", "Erfassung STARTEN", "AVVIA acquisizione", "开始|采集", "取得|開始"),
    "STOP acquiring": ("ARRÊTER l'acquisition", "DETENER adquisición", "Erfassung STOPPEN", "FERMA acquisizione", "停止|采集", "取得|停止"),
    "Show advanced charts": ("Afficher les graphiques avancés", "Mostrar gráficos avanzados", "Erweiterte Diagramme anzeigen", "Mostra grafici avanzati", "显示|高级|图表", "詳細|グラフを|表示"),
    "Hide advanced charts": ("Masquer les graphiques avancés", "Ocultar gráficos avanzados", "Erweiterte Diagramme ausblenden", "Nascondi grafici avanzati", "隐藏|高级|图表", "詳細|グラフを|隠す"),
    # The Chinese and Japanese captions break between their two words, never inside one.
    "Distance accepted": ("Distance acceptée", "Distancia aceptada", "Akzeptierte Entfernung", "Distanza accettata", "接受\n距离", "許容\n距離"),
    "Distance shown": ("Distance affichée", "Distancia mostrada", "Angezeigte Entfernung", "Distanza mostrata", "显示\n距离", "表示\n距離"),
    "Min distance": ("Distance min", "Distancia mín.", "Min. Entfernung", "Distanza min", "最小|距离", "最小|距離"),
    "Max distance": ("Distance max", "Distancia máx.", "Max. Entfernung", "Distanza max", "最大|距离", "最大|距離"),
    "Min angle": ("Angle min", "Ángulo mín.", "Min. Winkel", "Angolo min", "最小|角度", "最小|角度"),
    "Max angle": ("Angle max", "Ángulo máx.", "Max. Winkel", "Angolo max", "最大|角度", "最大|角度"),
    "Show samples above threshold": ("Échantillons au-dessus du seuil", "Muestras sobre el umbral", "Werte über der Schwelle", "Campioni sopra la soglia", "显示|高于|阈值的|样本", "しきい値|以上の|サンプル"),
    "Show samples below threshold": ("Échantillons sous le seuil", "Muestras bajo el umbral", "Werte unter der Schwelle", "Campioni sotto la soglia", "显示|低于|阈值的|样本", "しきい値|未満の|サンプル"),
    "RCS Value for Xun App": ("Valeur RCS pour l'application", "Valor RCS para la aplicación", "RCS-Wert für die Anwendung", "Valore RCS per l'applicazione", "应用程序的 RCS 值", "アプリ用 RCS 値"),
    "RCS Suggested range": ("Plage RCS conseillée", "Rango RCS sugerido", "Empfohlener RCS-Bereich", "Intervallo RCS suggerito", "建议 RCS 范围", "推奨 RCS 範囲"),
    "Data persistence": ("Persistance des données", "Persistencia de datos", "Persistenz der Daten", "Persistenza dati", "数据|保留", "データ|保持"),
    "Show only\nlatest samples": ("Derniers échantillons\nseulement", "Solo las últimas\nmuestras", "Nur neueste\nWerte", "Solo gli ultimi\ncampioni", "仅|显示\n最新|样本", "最新|サンプル\nのみ"),
    "Show also\noldest samples": ("Aussi les plus\nanciens", "También las más\nantiguas", "Auch älteste\nWerte", "Anche i campioni\npiù vecchi", "也|显示\n最旧|样本", "古い|サンプル\nも|表示"),
    "Actions log": ("Journal des actions", "Registro de acciones", "Aktionsprotokoll", "Registro azioni", "操作日志", "操作ログ"),
    "Clear log": ("Effacer le journal", "Borrar registro", "Protokoll leeren", "Cancella registro", "清除|日志", "ログを|消去"),
    "Close": ("Fermer", "Cerrar", "Schließen", "Chiudi", "关闭", "閉じる"),
    "Connection type: ": ("Type de connexion : ", "Tipo de conexión: ", "Verbindungsart: ", "Tipo di connessione: ", "连接类型：", "接続タイプ: "),
    "Selected Sensor Id:": ("Capteur choisi :", "Sensor seleccionado:", "Gewählter Sensor:", "Sensore selezionato:", "所选传感器：", "選択センサー:"),
    "Show Log": ("Afficher le journal", "Mostrar registro", "Protokoll zeigen", "Mostra registro", "显示|日志", "ログ|表示"),
    "Hide Log": ("Masquer le journal", "Ocultar registro", "Protokoll ausblenden", "Nascondi registro", "隐藏|日志", "ログを|隠す"),
    "Increase the distance shown": ("Augmenter la distance affichée", "Aumentar la distancia mostrada", "Angezeigte Entfernung vergrößern", "Aumentare la distanza mostrata", "增大显示距离", "表示距離を増やす"),
    "Decrease the distance shown": ("Diminuer la distance affichée", "Reducir la distancia mostrada", "Angezeigte Entfernung verkleinern", "Ridurre la distanza mostrata", "减小显示距离", "表示距離を減らす"),
    "Raise the RCS threshold": ("Relever le seuil RCS", "Subir el umbral RCS", "RCS-Schwelle erhöhen", "Alzare la soglia RCS", "提高 RCS 阈值", "RCS しきい値を上げる"),
    "Lower the RCS threshold": ("Abaisser le seuil RCS", "Bajar el umbral RCS", "RCS-Schwelle senken", "Abbassare la soglia RCS", "降低 RCS 阈值", "RCS しきい値を下げる"),
    # Why a save failed.
    "There is no space left on the drive.": ("Il n'y a plus de place sur le disque.", "No queda espacio en la unidad.", "Auf dem Laufwerk ist kein Platz mehr frei.", "Non c'è più spazio sull'unità.", "驱动器上没有剩余空间。", "ドライブに空き容量がありません。"),
    "The drive is read-only.": ("Le disque est en lecture seule.", "La unidad es de solo lectura.", "Das Laufwerk ist schreibgeschützt.", "L'unità è di sola lettura.", "驱动器为只读。", "ドライブは読み取り専用です。"),
    "You have no permission to write there.": ("Vous n'avez pas le droit d'écrire à cet endroit.", "No tiene permiso para escribir ahí.", "Sie haben keine Berechtigung, dort zu schreiben.", "Non si dispone dell'autorizzazione a scrivere lì.", "您没有在此处写入的权限。", "そこに書き込む権限がありません。"),
    "The folder does not exist.": ("Le dossier n'existe pas.", "La carpeta no existe.", "Der Ordner existiert nicht.", "La cartella non esiste.", "文件夹不存在。", "フォルダーが存在しません。"),
    # Names for a screen reader.
    "%1 logo": ("Logo %1", "Logotipo de %1", "%1-Logo", "Logo %1", "%1 标志", "%1 ロゴ"),
    "Samples above the threshold shown": ("Échantillons au-dessus du seuil affichés", "Se muestran las muestras sobre el umbral", "Werte über der Schwelle werden angezeigt", "Campioni sopra la soglia mostrati", "正在显示高于阈值的样本", "しきい値以上のサンプルを表示中"),
    "Samples below the threshold shown": ("Échantillons sous le seuil affichés", "Se muestran las muestras bajo el umbral", "Werte unter der Schwelle werden angezeigt", "Campioni sotto la soglia mostrati", "正在显示低于阈值的样本", "しきい値未満のサンプルを表示中"),
    "The controller answers again": ("Le contrôleur répond de nouveau", "El controlador responde de nuevo", "Die Steuerung antwortet wieder", "Il controller risponde di nuovo", "控制器已恢复响应", "コントローラーが再び応答しています"),
    "Log cleared": ("Journal effacé", "Registro borrado", "Protokoll geleert", "Registro cancellato", "日志已清除", "ログを消去しました"),
    "Bubble chart": ("Graphique à bulles", "Gráfico de burbujas", "Blasendiagramm", "Grafico a bolle", "气泡图", "バブルチャート"),
    "Samples by distance and angle, over the detection fields": ("Échantillons selon la distance et l'angle, sur les champs de détection", "Muestras por distancia y ángulo, sobre los campos de detección", "Werte nach Entfernung und Winkel über den Erfassungsfeldern", "Campioni per distanza e angolo, sui campi di rilevamento", "按距离和角度显示在检测区域上的样本", "検出フィールド上の距離と角度ごとのサンプル"),
    "RCS chart": ("Graphique RCS", "Gráfico RCS", "RCS-Diagramm", "Grafico RCS", "RCS 图表", "RCS グラフ"),
    "Filtered chart": ("Graphique filtré", "Gráfico filtrado", "Gefiltertes Diagramm", "Grafico filtrato", "滤波图表", "フィルタ済みグラフ"),
    "normalized RCS": ("RCS normalisé", "RCS normalizado", "Normierter RCS", "RCS normalizzato", "归一化 RCS", "正規化 RCS"),
    "The controller does not answer: waiting for it (STOP ends the acquisition)": ("Le contrôleur ne répond pas : attente de sa réponse (ARRÊTER termine l'acquisition)", "El controlador no responde: esperando su respuesta (DETENER termina la adquisición)", "Die Steuerung antwortet nicht: Warten auf Antwort (STOPPEN beendet die Erfassung)", "Il controller non risponde: in attesa di risposta (FERMA termina l'acquisizione)", "控制器|无响应：|正在|等待（按“停止”|结束|采集）", "コントローラーが|応答しません。|応答を|待っています|（停止で|取得を|終了します）"),
    "Cancel": ("Annuler", "Cancelar", "Abbrechen", "Annulla", "取消", "キャンセル"),
    "OK": ("OK",) * 6,
    "Field %1 length [cm]: ": ("Longueur du champ %1 [cm] : ", "Longitud del campo %1 [cm]: ", "Länge Feld %1 [cm]: ", "Lunghezza campo %1 [cm]: ", "区域 %1 长度 [cm]：", "フィールド %1 長さ [cm]: "),
    "Field %1 left angle [deg]: ": ("Angle gauche du champ %1 [deg] : ", "Ángulo izquierdo del campo %1 [grados]: ", "Linker Winkel Feld %1 [Grad]: ", "Angolo sinistro campo %1 [gradi]: ", "区域 %1 左角度 [度]：", "フィールド %1 左角度 [度]: "),
    "Field %1 right angle [deg]: ": ("Angle droit du champ %1 [deg] : ", "Ángulo derecho del campo %1 [grados]: ", "Rechter Winkel Feld %1 [Grad]: ", "Angolo destro campo %1 [gradi]: ", "区域 %1 右角度 [度]：", "フィールド %1 右角度 [度]: "),
    "Min angle [deg]: ": ("Angle min [deg] : ", "Ángulo mín. [grados]: ", "Min. Winkel [Grad]: ", "Angolo min [gradi]: ", "最小|角度 [度]：", "最小|角度 [度]: "),
    "Max angle [deg]: ": ("Angle max [deg] : ", "Ángulo máx. [grados]: ", "Max. Winkel [Grad]: ", "Angolo max [gradi]: ", "最大|角度 [度]：", "最大|角度 [度]: "),
    "Min distance [cm]: ": ("Distance min [cm] : ", "Distancia mín. [cm]: ", "Min. Entfernung [cm]: ", "Distanza min [cm]: ", "最小|距离 [cm]：", "最小|距離 [cm]: "),
    "Max distance [cm]: ": ("Distance max [cm] : ", "Distancia máx. [cm]: ", "Max. Entfernung [cm]: ", "Distanza max [cm]: ", "最大|距离 [cm]：", "最大|距離 [cm]: "),
    "Min RCS: ": ("RCS min : ", "RCS mín.: ", "Min. RCS: ", "RCS min: ", "最小 RCS：", "最小 RCS: "),
    "Max RCS: ": ("RCS max : ", "RCS máx.: ", "Max. RCS: ", "RCS max: ", "最大 RCS：", "最大 RCS: "),
    "Open logged data file": ("Ouvrir un fichier de données", "Abrir archivo de datos", "Datendatei öffnen", "Apri file di dati", "打开数据文件", "データファイルを開く"),
    "Reading error": ("Erreur de lecture", "Error de lectura", "Lesefehler", "Errore di lettura", "读取错误", "読み込みエラー"),
    "Store data to file": ("Enregistrer les données", "Guardar datos en archivo", "Daten in Datei speichern", "Salva dati su file", "将数据保存到文件", "データをファイルに保存"),
    "You must first stop data acquisition": ("Arrêtez d'abord l'acquisition", "Primero detenga la adquisición", "Zuerst die Erfassung stoppen", "Fermare prima l'acquisizione", "请先停止数据采集", "先にデータ取得を停止してください"),
    "Save logged data as file": ("Enregistrer les données sous", "Guardar datos como archivo", "Daten speichern unter", "Salva dati come file", "数据另存为文件", "データを名前を付けて保存"),
    "Writing error": ("Erreur d'écriture", "Error de escritura", "Schreibfehler", "Errore di scrittura", "写入错误", "書き込みエラー"),
    "Data saved to file: ": ("Données enregistrées dans : ", "Datos guardados en: ", "Daten gespeichert in: ", "Dati salvati su file: ", "数据已保存到文件：", "データを保存しました: "),
    "Files compare open": ("Comparaison de fichiers ouverte", "Comparación de archivos abierta", "Dateivergleich geöffnet", "Confronto file aperto", "文件比较已打开", "ファイル比較を開きました"),
    "Started acquiring": ("Acquisition démarrée", "Adquisición iniciada", "Erfassung gestartet", "Acquisizione avviata", "已开始采集", "取得を開始しました"),
    "Stopped acquiring": ("Acquisition arrêtée", "Adquisición detenida", "Erfassung gestoppt", "Acquisizione fermata", "已停止采集", "取得を停止しました"),
    "Threshold low set to: ": ("Seuil bas réglé à : ", "Umbral bajo fijado en: ", "Untere Schwelle gesetzt auf: ", "Soglia bassa impostata a: ", "低阈值设为：", "下限しきい値: "),
    "Number of samples displayed set to: ": ("Nombre d'échantillons affichés : ", "Número de muestras mostradas: ", "Anzahl angezeigter Werte: ", "Numero di campioni mostrati: ", "显示的样本数：", "表示サンプル数: "),
    "Max distance displayed for bubbles chart set to: ": ("Distance max du graphique à bulles : ", "Distancia máx. del gráfico de burbujas: ", "Max. Entfernung im Blasendiagramm: ", "Distanza max del grafico a bolle: ", "气泡图最大显示距离：", "バブルチャートの最大表示距離: "),
    "Max distance accepted for samples set to: ": ("Distance max acceptée : ", "Distancia máx. aceptada: ", "Max. akzeptierte Entfernung: ", "Distanza max accettata: ", "样本最大接受距离：", "サンプルの最大許容距離: "),
    "Login refused by the controller: check the user name and password, then press START again": (
        "Connexion refusée par le contrôleur : vérifiez l'utilisateur et le mot de passe, puis appuyez de nouveau sur DÉMARRER",
        "El controlador rechazó el inicio de sesión: compruebe usuario y contraseña y pulse INICIAR de nuevo",
        "Anmeldung von der Steuerung abgelehnt: Benutzername und Passwort prüfen, dann erneut STARTEN drücken",
        "Accesso rifiutato dal controllore: controllare utente e password, poi premere di nuovo AVVIA",
        "控制器|拒绝|登录：|请检查|用户名和|密码，|然后|再次|按开始",
        "コントローラーが|ログインを|拒否しました: |ユーザー名と|パスワードを|確認し、|もう一度|開始を|押してください"),
    "Select number of samples, starting from latest, shown on the bubble chart": (
        "Nombre d'échantillons, à partir du plus récent, affichés sur le graphique à bulles",
        "Número de muestras, desde la más reciente, mostradas en el gráfico de burbujas",
        "Anzahl der Werte, ab dem neuesten, im Blasendiagramm",
        "Numero di campioni, a partire dal più recente, mostrati nel grafico a bolle",
        "选择气泡图中从最新开始显示的样本数",
        "バブルチャートに最新から表示するサンプル数を選択"),
    "Raw RCS converted in dBs, then compensated on azimuth and range": (
        "RCS brut converti en dB, puis compensé en azimut et en distance",
        "RCS bruto convertido a dB y compensado después en azimut y distancia",
        "Roh-RCS in dB umgerechnet, dann nach Azimut und Entfernung kompensiert",
        "RCS grezzo convertito in dB, poi compensato per azimut e distanza",
        "原始 RCS 转换为 dB，再按方位角和距离补偿",
        "生の RCS を dB に変換し、方位角と距離で補正"),
    "RCS averaged on a small set of samples and only on the highest RCS values.\n   The confidence index refers to the number of samples concurring to the average calculation": (
        "RCS moyenné sur un petit groupe d'échantillons, seulement sur les valeurs RCS les plus élevées.\n   L'indice de confiance indique le nombre d'échantillons qui contribuent au calcul de la moyenne",
        "RCS promediado sobre un pequeño grupo de muestras y solo sobre los valores RCS más altos.\n   El índice de confianza indica el número de muestras que intervienen en el cálculo del promedio",
        "RCS gemittelt über wenige Werte und nur über die höchsten RCS-Werte.\n   Der Vertrauensindex gibt an, wie viele Werte in den Mittelwert eingehen",
        "RCS mediato su un piccolo gruppo di campioni e solo sui valori RCS più alti.\n   L'indice di confidenza indica il numero di campioni che concorrono al calcolo della media",
        "在一小组样本上仅对最高 RCS 值求平均。\n   置信指数表示参与平均计算的样本数",
        "少数のサンプルのうち最も高い RCS 値のみを平均した RCS。\n   信頼度は平均の計算に加わったサンプル数を示します"),
    "Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions": (
        "Règle la distance maximale acceptée, pour écarter les fausses cibles dues aux réflexions",
        "Fija la distancia máxima aceptada, para descartar blancos falsos debidos a reflexiones",
        "Legt die maximale akzeptierte Entfernung fest, um Scheinziele durch Reflexionen zu verwerfen",
        "Imposta la distanza massima accettata, per scartare i falsi bersagli dovuti a riflessioni",
        "设置最大接受距离，用于排除反射造成的虚假目标",
        "最大許容距離を設定し、反射による誤った目標を除外します"),
    "Max distance shown in the bubble chart": (
        "Distance maximale affichée dans le graphique à bulles", "Distancia máxima mostrada en el gráfico de burbujas",
        "Maximale angezeigte Entfernung im Blasendiagramm", "Distanza massima mostrata nel grafico a bolle",
        "气泡图中显示的最大距离", "バブルチャートに表示する最大距離"),
    "+": ("+",) * 6,
    "-": ("-",) * 6,
    "--": ("--",) * 6,
    "XXX": ("XXX",) * 6,
    "Min": ("Min", "Mín.", "Min.", "Min", "最小", "最小"),
    "Max": ("Max", "Máx.", "Max.", "Max", "最大", "最大"),
    "Min RCS": ("RCS min", "RCS mín.", "Min. RCS", "RCS min", "最小 RCS", "最小 RCS"),
    "Max RCS": ("RCS max", "RCS máx.", "Max. RCS", "RCS max", "最大 RCS", "最大 RCS"),
    "Pure RCS normalized by range and azimuth then converted in dB": (
        "RCS pur normalisé en distance et en azimut, puis converti en dB",
        "RCS puro normalizado por distancia y azimut y convertido a dB",
        "Reiner RCS, nach Entfernung und Azimut normiert, dann in dB umgerechnet",
        "RCS puro normalizzato per distanza e azimut, poi convertito in dB",
        "按距离和方位角归一化后转换为 dB 的纯 RCS",
        "距離と方位角で正規化し dB に変換した RCS"),
    "X axis by Sample": ("Axe X par échantillon", "Eje X por muestra", "X-Achse nach Wert", "Asse X per campione", "X 轴按|样本", "X 軸: サンプル"),
    "by Sample": ("par échantillon", "por muestra", "nach Wert", "per campione", "按|样本", "サンプル別"),
    "X axis by Time": ("Axe X par temps", "Eje X por tiempo", "X-Achse nach Zeit", "Asse X per tempo", "X 轴按|时间", "X 軸: 時間"),
    "Starting acquisition": ("Démarrage de l'acquisition", "Inicio de la adquisición", "Erfassung starten", "Avvio acquisizione", "开始采集", "取得の開始"),
    "Communication port not set": (
        "Port de communication non défini", "Puerto de comunicación no configurado",
        "Kommunikationsanschluss nicht festgelegt", "Porta di comunicazione non impostata", "未设置通信端口",
        "通信ポートが設定されていません"),
    "No ZAN connection, check the cable and the selected serial port": (
        "Pas de connexion ZAN, vérifiez le câble et le port série choisi",
        "Sin conexión ZAN, compruebe el cable y el puerto serie seleccionado",
        "Keine ZAN-Verbindung, Kabel und gewählten seriellen Anschluss prüfen",
        "Nessuna connessione ZAN, controllare il cavo e la porta seriale selezionata",
        "无 ZAN 连接，请检查电缆和所选串口",
        "ZAN 接続がありません。ケーブルと選択したシリアルポートを確認してください"),
    # The file comparison window.
    "Files comparison": ("Comparaison de fichiers", "Comparación de archivos", "Dateivergleich", "Confronto file", "文件比较", "ファイル比較"),
    "Min RCS [dB]": ("RCS min [dB]", "RCS mín. [dB]", "Min. RCS [dB]", "RCS min [dB]", "最小 RCS [dB]", "最小 RCS [dB]"),
    "Max RCS [dB]": ("RCS max [dB]", "RCS máx. [dB]", "Max. RCS [dB]", "RCS max [dB]", "最大 RCS [dB]", "最大 RCS [dB]"),
    "Average highest RCS [dB]": (
        "Moyenne des RCS les plus élevés [dB]", "Media de los RCS más altos [dB]", "Mittel der höchsten RCS [dB]",
        "Media degli RCS più alti [dB]", "最高 RCS 平均值 [dB]", "上位 RCS の平均 [dB]"),
    # Around the number of samples: "Average of the " 20 " highest samples".
    "Average of the ": ("Moyenne des ", "Media de las ", "Mittelwert der ", "Media dei ", "最高的 ", "上位 "),
    " highest samples": (" échantillons les plus élevés", " muestras más altas", " höchsten Werte", " campioni più alti",
                         " 个样本的平均值", " 件のサンプルの平均"),
    "Min distance [cm]": ("Distance min [cm]", "Distancia mín. [cm]", "Min. Entfernung [cm]", "Distanza min [cm]", "最小距离 [cm]", "最小距離 [cm]"),
    "Max distance [cm]": ("Distance max [cm]", "Distancia máx. [cm]", "Max. Entfernung [cm]", "Distanza max [cm]", "最大距离 [cm]", "最大距離 [cm]"),
    "Min distance: ": ("Distance min : ", "Distancia mín.: ", "Min. Entfernung: ", "Distanza min: ", "最小距离：", "最小距離: "),
    "Max distance: ": ("Distance max : ", "Distancia máx.: ", "Max. Entfernung: ", "Distanza max: ", "最大距离：", "最大距離: "),
    "Average highest ": ("Moyenne des plus élevés : ", "Media de los más altos: ", "Mittel der höchsten: ",
                         "Media dei più alti: ", "最高值平均：", "上位平均: "),
}
LANGS = ["fr", "es", "de", "it", "zh", "ja"]
BREAK_MARK = "\u200b"


def fill(language):
    """Sets the translations of one file from the table; returns the unfinished texts that have no entry."""
    path = os.path.join(HERE, "Vistrel_%s.ts" % language)
    text = open(path, encoding="utf-8").read()
    missing = []

    def replace(match):
        source = sx.unescape(match.group(1), {"&apos;": "'", "&quot;": '"'})
        entry = T.get(source)
        if language == "en":
            translated = source  # English shows the texts of the code, listed as finished
        elif entry is None:
            if "unfinished" in match.group(0):
                missing.append(source)
            return match.group(0)
        else:
            translated = entry[LANGS.index(language)]
            if language in ("zh", "ja"):
                translated = translated.replace("|", BREAK_MARK)
        escaped = sx.escape(translated, {"'": "&apos;", '"': "&quot;"})  # as lupdate writes them
        return "<source>%s</source>\n        <translation>%s</translation>" % (match.group(1), escaped)

    # A source never holds a raw "<" (lupdate escapes it), so one match never spans two messages. The table is the
    # reference: it replaces finished translations too, and lupdate's guesses from the same text in another window.
    text = re.sub(r"<source>([^<]*)</source>\s*<translation(?: type=\"unfinished\")?>[^<]*</translation>", replace,
                  text)
    open(path, "w", encoding="utf-8").write(text)
    return missing


def main():
    """Fills the seven files; 1 when a text has no entry in some language, listed on standard error."""
    missing = {}
    for lang in LANGS + ["en"]:
        for source in fill(lang):
            missing.setdefault(source, []).append(lang)
    for source, languages in missing.items():
        print("no translation for %r (%s)" % (source, ", ".join(languages)), file=sys.stderr)
    return 1 if missing else 0


# Another script may import the table (T, LANGS, BREAK_MARK) without any file being written.
if __name__ == "__main__":
    sys.exit(main())
