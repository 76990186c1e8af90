<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>C_DataRendererBubbles</name>
    <message>
        <source>Bubble chart</source>
        <translation>Gráfico de burbujas</translation>
    </message>
    <message>
        <source>Samples by distance and angle, over the detection fields</source>
        <translation>Muestras por distancia y ángulo, sobre los campos de detección</translation>
    </message>
</context>
<context>
    <name>C_DataRendererComparisonChart</name>
    <message>
        <source>normalized RCS</source>
        <translation>RCS normalizado</translation>
    </message>
</context>
<context>
    <name>C_DataRendererFilteredChart</name>
    <message>
        <source>Filtered chart</source>
        <translation>Gráfico filtrado</translation>
    </message>
</context>
<context>
    <name>FormFileComparison</name>
    <message>
        <source>Files comparison</source>
        <translation>Comparación de archivos</translation>
    </message>
    <message>
        <source>Min RCS [dB]</source>
        <translation>RCS mín. [dB]</translation>
    </message>
    <message>
        <source>Max RCS [dB]</source>
        <translation>RCS máx. [dB]</translation>
    </message>
    <message>
        <source>Average highest RCS [dB]</source>
        <translation>Media de los RCS más altos [dB]</translation>
    </message>
    <message>
        <source>Average of the </source>
        <translation>Media de las </translation>
    </message>
    <message>
        <source> highest samples</source>
        <translation> muestras más altas</translation>
    </message>
    <message>
        <source>Min distance [cm]</source>
        <translation>Distancia mín. [cm]</translation>
    </message>
    <message>
        <source>Max distance [cm]</source>
        <translation>Distancia máx. [cm]</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>RCS mín.: </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>RCS máx.: </translation>
    </message>
    <message>
        <source>Min distance: </source>
        <translation>Distancia mín.: </translation>
    </message>
    <message>
        <source>Max distance: </source>
        <translation>Distancia máx.: </translation>
    </message>
    <message>
        <source>Average highest </source>
        <translation>Media de los más altos: </translation>
    </message>
</context>
<context>
    <name>FormMain</name>
    <message>
        <source>Select number of samples, starting from latest, shown on the bubble chart</source>
        <translation>Número de muestras, desde la más reciente, mostradas en el gráfico de burbujas</translation>
    </message>
    <message>
        <source>Raw RCS converted in dBs, then compensated on azimuth and range</source>
        <translation>RCS bruto convertido a dB y compensado después en azimut y distancia</translation>
    </message>
    <message>
        <source>RCS averaged on a small set of samples and only on the highest RCS values.
   The confidence index refers to the number of samples concurring to the average calculation</source>
        <translation>RCS promediado sobre un pequeño grupo de muestras y solo sobre los valores RCS más altos.
   El índice de confianza indica el número de muestras que intervienen en el cálculo del promedio</translation>
    </message>
    <message>
        <source>Vistrel</source>
        <translation>Vistrel</translation>
    </message>
    <message>
        <source>Save to file</source>
        <translation>Guardar en archivo</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>Abrir archivo</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>Nombre de archivo:</translation>
    </message>
    <message>
        <source>Files compare</source>
        <translation>Comparar archivos</translation>
    </message>
    <message>
        <source>START acquiring</source>
        <translation>INICIAR adquisición</translation>
    </message>
    <message>
        <source>STOP acquiring</source>
        <translation>DETENER adquisición</translation>
    </message>
    <message>
        <source>Show advanced charts</source>
        <translation>Mostrar gráficos avanzados</translation>
    </message>
    <message>
        <source>Distance accepted</source>
        <translation>Distancia aceptada</translation>
    </message>
    <message>
        <source>Set the maximum accepted distance, allows to discard unwanted fake target due to reflexions</source>
        <translation>Fija la distancia máxima aceptada, para descartar blancos falsos debidos a reflexiones</translation>
    </message>
    <message>
        <source>Distance shown</source>
        <translation>Distancia mostrada</translation>
    </message>
    <message>
        <source>Max distance shown in the bubble chart</source>
        <translation>Distancia máxima mostrada en el gráfico de burbujas</translation>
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
        <translation>Distancia mín.</translation>
    </message>
    <message>
        <source>Max distance</source>
        <translation>Distancia máx.</translation>
    </message>
    <message>
        <source>Min angle</source>
        <translation>Ángulo mín.</translation>
    </message>
    <message>
        <source>Max angle</source>
        <translation>Ángulo máx.</translation>
    </message>
    <message>
        <source>Show samples above threshold</source>
        <translation>Muestras sobre el umbral</translation>
    </message>
    <message>
        <source>Show samples below threshold</source>
        <translation>Muestras bajo el umbral</translation>
    </message>
    <message>
        <source>RCS Value for Xun App</source>
        <translation>Valor RCS para la aplicación</translation>
    </message>
    <message>
        <source>--</source>
        <translation>--</translation>
    </message>
    <message>
        <source>RCS Suggested range</source>
        <translation>Rango RCS sugerido</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Mín.</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Máx.</translation>
    </message>
    <message>
        <source>Data persistence</source>
        <translation>Persistencia de datos</translation>
    </message>
    <message>
        <source>Show only
latest samples</source>
        <translation>Solo las últimas
muestras</translation>
    </message>
    <message>
        <source>Show also
oldest samples</source>
        <translation>También las más
antiguas</translation>
    </message>
    <message>
        <source>Min RCS</source>
        <translation>RCS mín.</translation>
    </message>
    <message>
        <source>Max RCS</source>
        <translation>RCS máx.</translation>
    </message>
    <message>
        <source>Pure RCS normalized by range and azimuth then converted in dB</source>
        <translation>RCS puro normalizado por distancia y azimut y convertido a dB</translation>
    </message>
    <message>
        <source>X axis by Sample</source>
        <translation>Eje X por muestra</translation>
    </message>
    <message>
        <source>by Sample</source>
        <translation>por muestra</translation>
    </message>
    <message>
        <source>X axis by Time</source>
        <translation>Eje X por tiempo</translation>
    </message>
    <message>
        <source>Actions log</source>
        <translation>Registro de acciones</translation>
    </message>
    <message>
        <source>Clear log</source>
        <translation>Borrar registro</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Connection type: </source>
        <translation>Tipo de conexión: </translation>
    </message>
    <message>
        <source>Selected Sensor Id:</source>
        <translation>Sensor seleccionado:</translation>
    </message>
    <message>
        <source>XXX</source>
        <translation>XXX</translation>
    </message>
    <message>
        <source>Show Log</source>
        <translation>Mostrar registro</translation>
    </message>
    <message>
        <source>Hide Log</source>
        <translation>Ocultar registro</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Field %1 length [cm]: </source>
        <translation>Longitud del campo %1 [cm]: </translation>
    </message>
    <message>
        <source>Field %1 left angle [deg]: </source>
        <translation>Ángulo izquierdo del campo %1 [grados]: </translation>
    </message>
    <message>
        <source>Field %1 right angle [deg]: </source>
        <translation>Ángulo derecho del campo %1 [grados]: </translation>
    </message>
    <message>
        <source>Min angle [deg]: </source>
        <translation>Ángulo mín. [grados]: </translation>
    </message>
    <message>
        <source>Max angle [deg]: </source>
        <translation>Ángulo máx. [grados]: </translation>
    </message>
    <message>
        <source>Min distance [cm]: </source>
        <translation>Distancia mín. [cm]: </translation>
    </message>
    <message>
        <source>Max distance [cm]: </source>
        <translation>Distancia máx. [cm]: </translation>
    </message>
    <message>
        <source>Min RCS: </source>
        <translation>RCS mín.: </translation>
    </message>
    <message>
        <source>Max RCS: </source>
        <translation>RCS máx.: </translation>
    </message>
    <message>
        <source>Login refused by the controller: check the user name and password, then press START again</source>
        <translation>El controlador rechazó el inicio de sesión: compruebe usuario y contraseña y pulse INICIAR de nuevo</translation>
    </message>
    <message>
        <source>Open logged data file</source>
        <translation>Abrir archivo de datos</translation>
    </message>
    <message>
        <source>Reading error</source>
        <translation>Error de lectura</translation>
    </message>
    <message>
        <source>Store data to file</source>
        <translation>Guardar datos en archivo</translation>
    </message>
    <message>
        <source>You must first stop data acquisition</source>
        <translation>Primero detenga la adquisición</translation>
    </message>
    <message>
        <source>Save logged data as file</source>
        <translation>Guardar datos como archivo</translation>
    </message>
    <message>
        <source>Writing error</source>
        <translation>Error de escritura</translation>
    </message>
    <message>
        <source>Data saved to file: </source>
        <translation>Datos guardados en: </translation>
    </message>
    <message>
        <source>Files compare open</source>
        <translation>Comparación de archivos abierta</translation>
    </message>
    <message>
        <source>Starting acquisition</source>
        <translation>Inicio de la adquisición</translation>
    </message>
    <message>
        <source>Communication port not set</source>
        <translation>Puerto de comunicación no configurado</translation>
    </message>
    <message>
        <source>No ZAN connection, check the cable and the selected serial port</source>
        <translation>Sin conexión ZAN, compruebe el cable y el puerto serie seleccionado</translation>
    </message>
    <message>
        <source>Started acquiring</source>
        <translation>Adquisición iniciada</translation>
    </message>
    <message>
        <source>Stopped acquiring</source>
        <translation>Adquisición detenida</translation>
    </message>
    <message>
        <source>Threshold low set to: </source>
        <translation>Umbral bajo fijado en: </translation>
    </message>
    <message>
        <source>Number of samples displayed set to: </source>
        <translation>Número de muestras mostradas: </translation>
    </message>
    <message>
        <source>Max distance displayed for bubbles chart set to: </source>
        <translation>Distancia máx. del gráfico de burbujas: </translation>
    </message>
    <message>
        <source>Max distance accepted for samples set to: </source>
        <translation>Distancia máx. aceptada: </translation>
    </message>
    <message>
        <source>Hide advanced charts</source>
        <translation>Ocultar gráficos avanzados</translation>
    </message>
    <message>
        <source>The controller&apos;s firmware is not supported by this viewer</source>
        <translation>Este visor no admite el firmware del controlador</translation>
    </message>
    <message>
        <source>No usable connection type: the viewer reads the controller over USB or HTTPS</source>
        <translation>Ningún tipo de conexión utilizable: el visor lee el controlador por USB o HTTPS</translation>
    </message>
    <message>
        <source>The controller does not answer: check the cable or the address, then press START again</source>
        <translation>El controlador no responde: compruebe el cable o la dirección y pulse INICIAR de nuevo</translation>
    </message>
    <message>
        <source>%1 samples</source>
        <translation>%1 muestras</translation>
    </message>
    <message>
        <source>This is not a file.</source>
        <translation>No es un archivo.</translation>
    </message>
    <message>
        <source>The file is too large to hold RCS data.</source>
        <translation>El archivo es demasiado grande para contener datos RCS.</translation>
    </message>
    <message>
        <source>The file holds no RCS data.</source>
        <translation>El archivo no contiene datos RCS.</translation>
    </message>
    <message>
        <source>RCS chart</source>
        <translation>Gráfico RCS</translation>
    </message>
    <message>
        <source>Increase the distance shown</source>
        <translation>Aumentar la distancia mostrada</translation>
    </message>
    <message>
        <source>Decrease the distance shown</source>
        <translation>Reducir la distancia mostrada</translation>
    </message>
    <message>
        <source>Raise the RCS threshold</source>
        <translation>Subir el umbral RCS</translation>
    </message>
    <message>
        <source>Lower the RCS threshold</source>
        <translation>Bajar el umbral RCS</translation>
    </message>
    <message>
        <source>The controller does not answer: waiting for it (STOP ends the acquisition)</source>
        <translation>El controlador no responde: esperando su respuesta (DETENER termina la adquisición)</translation>
    </message>
    <message>
        <source>There is no space left on the drive.</source>
        <translation>No queda espacio en la unidad.</translation>
    </message>
    <message>
        <source>The drive is read-only.</source>
        <translation>La unidad es de solo lectura.</translation>
    </message>
    <message>
        <source>You have no permission to write there.</source>
        <translation>No tiene permiso para escribir ahí.</translation>
    </message>
    <message>
        <source>The folder does not exist.</source>
        <translation>La carpeta no existe.</translation>
    </message>
    <message>
        <source>%1 logo</source>
        <translation>Logotipo de %1</translation>
    </message>
    <message>
        <source>Samples above the threshold shown</source>
        <translation>Se muestran las muestras sobre el umbral</translation>
    </message>
    <message>
        <source>Samples below the threshold shown</source>
        <translation>Se muestran las muestras bajo el umbral</translation>
    </message>
    <message>
        <source>The controller answers again</source>
        <translation>El controlador responde de nuevo</translation>
    </message>
    <message>
        <source>Log cleared</source>
        <translation>Registro borrado</translation>
    </message>
</context>
</TS>
