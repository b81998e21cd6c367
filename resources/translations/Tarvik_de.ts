<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CBinaryFile</name>
    <message>
        <source>the image is larger than the program can open</source>
        <translation>das Bild ist größer, als das Programm öffnen kann</translation>
    </message>
    <message>
        <source>there is not enough memory to open the image</source>
        <translation>es ist nicht genug Speicher vorhanden, um das Bild zu öffnen</translation>
    </message>
</context>
<context>
    <name>CBinaryFilePDF</name>
    <message>
        <source>the file is not a PDF document: it does not begin with &quot;%PDF-&quot;</source>
        <translation>die Datei ist kein PDF-Dokument: sie beginnt nicht mit „%PDF-“</translation>
    </message>
    <message>
        <source>Ghostscript was stopped: the document&apos;s first page needs more than %1 seconds of processing</source>
        <translation>Ghostscript wurde angehalten: die erste Seite des Dokuments braucht mehr als %1 Sekunden Rechenzeit</translation>
    </message>
    <message>
        <source>Ghostscript was stopped: the document&apos;s first page needs more than %1 MB of disk</source>
        <translation>Ghostscript wurde angehalten: die erste Seite des Dokuments braucht mehr als %1 MB Plattenplatz</translation>
    </message>
    <message>
        <source>Ghostscript was stopped: the document&apos;s first page needs more than %1 MB of memory</source>
        <translation>Ghostscript wurde angehalten: die erste Seite des Dokuments braucht mehr als %1 MB Speicher</translation>
    </message>
    <message>
        <source>the document&apos;s first page is too large: %1 × %2 pixels in %3 separations take more than %4 MB of memory</source>
        <translation>die erste Seite des Dokuments ist zu groß: %1 × %2 Pixel in %3 Farbauszügen brauchen mehr als %4 MB Speicher</translation>
    </message>
</context>
<context>
    <name>DcpCameraMatrix</name>
    <message>
        <source>%1 standard matrix</source>
        <comment>Name of a camera profile; %1 is the camera</comment>
        <translation>%1 Standardmatrix</translation>
    </message>
</context>
<context>
    <name>Image</name>
    <message>
        <source>the file cannot be opened for reading</source>
        <translation>die Datei kann nicht zum Lesen geöffnet werden</translation>
    </message>
    <message>
        <source>the file is not a regular file (a pipe, a device or a folder)</source>
        <translation>die Datei ist keine gewöhnliche Datei (eine Pipe, ein Gerät oder ein Ordner)</translation>
    </message>
    <message>
        <source>the file is too short to hold an image</source>
        <translation>die Datei ist zu kurz, um ein Bild zu enthalten</translation>
    </message>
    <message>
        <source>a measurement file, not an image</source>
        <translation>eine Messdatei, kein Bild</translation>
    </message>
    <message>
        <source>the file holds no image this program can read</source>
        <translation>die Datei enthält kein Bild, das dieses Programm lesen kann</translation>
    </message>
    <message>
        <source>not a %1 file</source>
        <translation>keine %1-Datei</translation>
    </message>
    <message>
        <source>the file ends before its image data</source>
        <translation>die Datei endet vor ihren Bilddaten</translation>
    </message>
    <message>
        <source>the colour chunk %1 is larger than the program reads (%2 MB)</source>
        <translation>der Farb-Chunk %1 ist größer, als das Programm liest (%2 MB)</translation>
    </message>
    <message>
        <source>the TIFF file&apos;s ICC profile (tag 34675) holds %1 MB, more than the program reads (%2 MB)</source>
        <translation>das ICC-Profil der TIFF-Datei (Tag 34675) umfasst %1 MB, mehr als das Programm liest (%2 MB)</translation>
    </message>
    <message>
        <source>the TIFF tag %1 holds %2 MB, more than the program reads for it (%3 MB)</source>
        <translation>das TIFF-Tag %1 umfasst %2 MB, mehr als das Programm davon liest (%3 MB)</translation>
    </message>
    <message>
        <source>the TIFF file&apos;s directory holds %1 MB that its pixels are read by, more than the program reads (%2 MB)</source>
        <translation>das Verzeichnis der TIFF-Datei umfasst %1 MB, nach denen die Pixel gelesen werden, mehr als das Programm liest (%2 MB)</translation>
    </message>
    <message>
        <source>the TIFF file holds more directories, entries or links between them than the program reads</source>
        <translation>die TIFF-Datei enthält mehr Verzeichnisse, Einträge oder Verweise zwischen ihnen, als das Programm liest</translation>
    </message>
    <message>
        <source>the image is larger than the program can open (%1 × %2)</source>
        <translation>das Bild ist größer, als das Programm öffnen kann (%1 × %2)</translation>
    </message>
    <message>
        <source>there is not enough memory to open the image (%1 × %2)</source>
        <translation>es ist nicht genug Speicher vorhanden, um das Bild zu öffnen (%1 × %2)</translation>
    </message>
    <message>
        <source>the JPEG data cannot be decoded (%1)</source>
        <translation>die JPEG-Daten können nicht dekodiert werden (%1)</translation>
    </message>
    <message>
        <source>8-bit grey images are not supported</source>
        <translation>8-Bit-Graustufenbilder werden nicht unterstützt</translation>
    </message>
    <message>
        <source>16-bit grey images are not supported</source>
        <translation>16-Bit-Graustufenbilder werden nicht unterstützt</translation>
    </message>
    <message>
        <source>black-and-white (1-bit) images are not supported</source>
        <translation>Schwarzweißbilder (1 Bit) werden nicht unterstützt</translation>
    </message>
    <message>
        <source>images with a colour palette are not supported</source>
        <translation>Bilder mit Farbpalette werden nicht unterstützt</translation>
    </message>
    <message>
        <source>16-bit colour images are not supported</source>
        <translation>16-Bit-Farbbilder werden nicht unterstützt</translation>
    </message>
    <message>
        <source>images of %1 bits per pixel are not supported</source>
        <translation>Bilder mit %1 Bit pro Pixel werden nicht unterstützt</translation>
    </message>
    <message>
        <source>not an image file this program can read (neither a picture nor a known camera raw file)</source>
        <translation>keine Bilddatei, die dieses Programm lesen kann (weder ein Bild noch eine bekannte Kamera-Rohdatei)</translation>
    </message>
    <message>
        <source>there is not enough memory to decode the camera raw file</source>
        <translation>es ist nicht genug Speicher vorhanden, um die Kamera-Rohdatei zu dekodieren</translation>
    </message>
    <message>
        <source>the camera raw image is larger than the program can open</source>
        <translation>das Kamera-Rohbild ist größer, als das Programm öffnen kann</translation>
    </message>
    <message>
        <source>the camera raw file cannot be read: it may be truncated</source>
        <translation>die Kamera-Rohdatei kann nicht gelesen werden: sie ist möglicherweise unvollständig</translation>
    </message>
    <message>
        <source>the camera raw file is damaged</source>
        <translation>die Kamera-Rohdatei ist beschädigt</translation>
    </message>
    <message>
        <source>the camera raw file could not be decoded</source>
        <translation>die Kamera-Rohdatei konnte nicht dekodiert werden</translation>
    </message>
    <message>
        <source>the image is larger than the program can open</source>
        <translation>das Bild ist größer, als das Programm öffnen kann</translation>
    </message>
    <message>
        <source>not a readable hyperspectral header</source>
        <translation>kein lesbarer Hyperspektral-Header</translation>
    </message>
    <message>
        <source>the hyperspectral data file beside the header is missing or does not match it</source>
        <translation>die Hyperspektral-Datendatei neben dem Header fehlt oder passt nicht zu ihm</translation>
    </message>
    <message>
        <source>the hyperspectral data cannot be read</source>
        <translation>die Hyperspektraldaten können nicht gelesen werden</translation>
    </message>
    <message>
        <source>PDF files are opened through Ghostscript, and no Ghostscript program (gs) was found on the PATH</source>
        <translation>PDF-Dateien werden mit Ghostscript geöffnet, und im PATH wurde kein Ghostscript-Programm (gs) gefunden</translation>
    </message>
    <message>
        <source>Ghostscript could not turn the document&apos;s first page into separations</source>
        <translation>Ghostscript konnte die erste Seite des Dokuments nicht in Farbauszüge zerlegen</translation>
    </message>
    <message>
        <source>the separations Ghostscript made cannot be read</source>
        <translation>die von Ghostscript erzeugten Farbauszüge können nicht gelesen werden</translation>
    </message>
    <message>
        <source>not a readable tagged spectral file</source>
        <translation>keine lesbare getaggte Spektraldatei</translation>
    </message>
    <message>
        <source>the spectral image of the file cannot be read</source>
        <translation>das Spektralbild der Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>not a readable swatch file</source>
        <translation>keine lesbare Farbfelddatei</translation>
    </message>
    <message>
        <source>the swatch file holds no colours</source>
        <translation>die Farbfelddatei enthält keine Farben</translation>
    </message>
    <message>
        <source>the file ends before its colours</source>
        <translation>die Datei endet vor ihren Farben</translation>
    </message>
    <message>
        <source>the swatch file is damaged</source>
        <translation>die Farbfelddatei ist beschädigt</translation>
    </message>
    <message>
        <source>only swatch files of Lab colours can be shown</source>
        <translation>nur Farbfelddateien mit Lab-Farben können angezeigt werden</translation>
    </message>
    <message>
        <source>there is not enough memory to open the image</source>
        <translation>es ist nicht genug Speicher vorhanden, um das Bild zu öffnen</translation>
    </message>
    <message>
        <source>the TIFF image data is damaged</source>
        <translation>die TIFF-Bilddaten sind beschädigt</translation>
    </message>
    <message>
        <source>there is not enough memory to read the image</source>
        <translation>es ist nicht genug Speicher vorhanden, um das Bild zu lesen</translation>
    </message>
    <message>
        <source>not a TIFF file</source>
        <translation>keine TIFF-Datei</translation>
    </message>
    <message>
        <source>the TIFF file is damaged: its directory cannot be read</source>
        <translation>die TIFF-Datei ist beschädigt: ihr Verzeichnis kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>TIFF images with separate colour planes are not supported</source>
        <translation>TIFF-Bilder mit getrennten Farbebenen werden nicht unterstützt</translation>
    </message>
    <message>
        <source>tiled TIFF images are not supported</source>
        <translation>gekachelte TIFF-Bilder werden nicht unterstützt</translation>
    </message>
    <message>
        <source>TIFF images of %1-bit floating-point samples are not supported</source>
        <translation>TIFF-Bilder mit %1-Bit-Gleitkommawerten werden nicht unterstützt</translation>
    </message>
    <message>
        <source>TIFF images of %1-bit samples are not supported</source>
        <translation>TIFF-Bilder mit %1-Bit-Werten werden nicht unterstützt</translation>
    </message>
    <message>
        <source>TIFF images of signed or other non-standard samples are not supported</source>
        <translation>TIFF-Bilder mit vorzeichenbehafteten oder anderen nicht standardmäßigen Werten werden nicht unterstützt</translation>
    </message>
    <message>
        <source>the TIFF image is empty</source>
        <translation>das TIFF-Bild ist leer</translation>
    </message>
    <message numerus="yes">
        <source>the TIFF file&apos;s colour model needs three channels, but the image has %n</source>
        <translation>
            <numerusform>das Farbmodell der TIFF-Datei braucht drei Kanäle, aber das Bild hat %n Kanal</numerusform>
            <numerusform>das Farbmodell der TIFF-Datei braucht drei Kanäle, aber das Bild hat %n Kanäle</numerusform>
        </translation>
    </message>
    <message>
        <source>TIFF images with packed or subsampled rows are not supported</source>
        <translation>TIFF-Bilder mit gepackten oder unterabgetasteten Zeilen werden nicht unterstützt</translation>
    </message>
    <message>
        <source>this kind of PNG image is not supported</source>
        <translation>diese Art von PNG-Bild wird nicht unterstützt</translation>
    </message>
    <message>
        <source>the PNG data cannot be decoded (%1)</source>
        <translation>die PNG-Daten können nicht dekodiert werden (%1)</translation>
    </message>
    <message>
        <source>TIFF images compressed with scheme %1 are not supported</source>
        <translation>TIFF-Bilder mit dem Komprimierungsverfahren %1 werden nicht unterstützt</translation>
    </message>
    <message>
        <source>not an image file this program can read: its content is no picture, and its name has no suffix of a camera raw file</source>
        <translation>keine Bilddatei, die dieses Programm lesen kann: ihr Inhalt ist kein Bild, und ihr Name hat keine Endung einer Kamera-Rohdatei</translation>
    </message>
    <message>
        <source>not an image file this program can read: its content is no picture, and &quot;%1&quot; is no suffix of a camera raw file</source>
        <translation>keine Bilddatei, die dieses Programm lesen kann: ihr Inhalt ist kein Bild, und „%1“ ist keine Endung einer Kamera-Rohdatei</translation>
    </message>
    <message>
        <source>the hyperspectral header gives data type %1: only 8-bit or 16-bit unsigned or 32-bit float samples can be read</source>
        <translation>der Hyperspektral-Header gibt den Datentyp %1 an: nur vorzeichenlose 8- oder 16-Bit-Werte oder 32-Bit-Gleitkommawerte können gelesen werden</translation>
    </message>
    <message>
        <source>the hyperspectral header gives its wavelengths in &quot;%1&quot;: only nanometres or micrometres can be read</source>
        <translation>der Hyperspektral-Header gibt seine Wellenlängen in „%1“ an: nur Nanometer oder Mikrometer können gelesen werden</translation>
    </message>
    <message>
        <source>the hyperspectral header gives no &quot;%1&quot;</source>
        <translation>der Hyperspektral-Header gibt kein „%1“ an</translation>
    </message>
    <message>
        <source>the hyperspectral header&apos;s &quot;%1&quot; is &quot;%2&quot;, which cannot be used</source>
        <translation>„%1“ ist im Hyperspektral-Header „%2“, was nicht verwendet werden kann</translation>
    </message>
    <message>
        <source>the number of values in the hyperspectral header&apos;s &quot;wavelength&quot; list (%1) is not its number of bands (%2)</source>
        <translation>die Anzahl der Werte in der Liste „wavelength“ des Hyperspektral-Headers (%1) stimmt nicht mit seiner Anzahl der Bänder (%2) überein</translation>
    </message>
    <message>
        <source>the hyperspectral header&apos;s &quot;wavelength&quot; list holds &quot;%1&quot;, which is not a number</source>
        <translation>die Liste „wavelength“ des Hyperspektral-Headers enthält „%1“, was keine Zahl ist</translation>
    </message>
    <message>
        <source>the hyperspectral header&apos;s &quot;%1&quot; list has no closing brace</source>
        <translation>der Liste „%1“ des Hyperspektral-Headers fehlt die schließende geschweifte Klammer</translation>
    </message>
    <message>
        <source>the file became shorter while it was read</source>
        <translation>die Datei wurde kürzer, während sie gelesen wurde</translation>
    </message>
</context>
<context>
    <name>MeasurementFile</name>
    <message>
        <source>the file cannot be read, or it is empty</source>
        <translation>die Datei kann nicht gelesen werden oder ist leer</translation>
    </message>
    <message>
        <source>there is not enough memory to read the file</source>
        <translation>es ist nicht genug Speicher vorhanden, um die Datei zu lesen</translation>
    </message>
    <message>
        <source>the file holds more than %1 patches</source>
        <translation>die Datei enthält mehr als %1 Felder</translation>
    </message>
    <message>
        <source>its data format names no columns or wavelengths that can be read</source>
        <translation>ihr Datenformat nennt keine lesbaren Spalten oder Wellenlängen</translation>
    </message>
    <message>
        <source>its data format names a single wavelength (%1 nm), which is no spectrum</source>
        <translation>ihr Datenformat nennt eine einzige Wellenlänge (%1 nm), das ist kein Spektrum</translation>
    </message>
    <message>
        <source>its %1 wavelengths from %2 to %3 nm do not lie at equal steps of whole nanometres, the only steps a spectrum can hold</source>
        <translation>ihre %1 Wellenlängen von %2 bis %3 nm liegen nicht in gleichen Schritten ganzer Nanometer, den einzigen Schritten, die ein Spektrum fassen kann</translation>
    </message>
    <message>
        <source>its %1 wavelengths from %2 to %3 lie beyond the %4 nm a spectrum can reach (wavelengths are named in nanometres)</source>
        <translation>ihre %1 Wellenlängen von %2 bis %3 liegen jenseits der %4 nm, die ein Spektrum erreichen kann (Wellenlängen werden in Nanometern benannt)</translation>
    </message>
    <message>
        <source>its data format names %1 wavelengths, more than the %2 a spectrum can hold</source>
        <translation>ihr Datenformat nennt %1 Wellenlängen, mehr als die %2, die ein Spektrum fassen kann</translation>
    </message>
    <message>
        <source>its data format names %1 columns, more than the %2 a set can hold</source>
        <translation>ihr Datenformat nennt %1 Spalten, mehr als die %2, die ein Satz fassen kann</translation>
    </message>
    <message>
        <source>set %1 (%2) holds %3 values where the data format names %4 (the file may be cut short)</source>
        <translation>Satz %1 (%2) enthält %3 Werte, wo das Datenformat %4 nennt (die Datei ist vielleicht abgeschnitten)</translation>
    </message>
    <message>
        <source>set %1 holds %2 values where the data format names %3 (the file may be cut short)</source>
        <translation>Satz %1 enthält %2 Werte, wo das Datenformat %3 nennt (die Datei ist vielleicht abgeschnitten)</translation>
    </message>
    <message>
        <source>set %1 (%2) holds &quot;%3&quot; in its column %4, which is no number</source>
        <translation>Satz %1 (%2) enthält in seiner Spalte %4 „%3“, was keine Zahl ist</translation>
    </message>
    <message>
        <source>set %1 holds &quot;%2&quot; in its column %3, which is no number</source>
        <translation>Satz %1 enthält in seiner Spalte %3 „%2“, was keine Zahl ist</translation>
    </message>
    <message>
        <source>a data line holds fewer values than the data format names (the file may be cut short)</source>
        <translation>eine Datenzeile enthält weniger Werte, als das Datenformat nennt (die Datei ist vielleicht abgeschnitten)</translation>
    </message>
    <message>
        <source>its numbers are written with a decimal comma; measurement files take a decimal point</source>
        <translation>ihre Zahlen sind mit Dezimalkomma geschrieben; Messdateien verlangen einen Dezimalpunkt</translation>
    </message>
    <message>
        <source>a value is no number where the data format wants one</source>
        <translation>ein Wert ist keine Zahl, wo das Datenformat eine verlangt</translation>
    </message>
    <message>
        <source>the values of a patch give no colour</source>
        <translation>die Werte eines Feldes ergeben keine Farbe</translation>
    </message>
    <message>
        <source>the file holds no measurements</source>
        <translation>die Datei enthält keine Messwerte</translation>
    </message>
    <message>
        <source>set %1 (%2) holds %3 values where the data format names %4</source>
        <translation>Satz %1 (%2) enthält %3 Werte, wo das Datenformat %4 nennt</translation>
    </message>
    <message>
        <source>set %1 holds %2 values where the data format names %3</source>
        <translation>Satz %1 enthält %2 Werte, wo das Datenformat %3 nennt</translation>
    </message>
    <message>
        <source>the file is cut short: %1 of %2 sets</source>
        <translation>die Datei ist abgeschnitten: %1 von %2 Sätzen</translation>
    </message>
    <message>
        <source>the file is cut short: its data breaks off after set %1 of %2, without END_DATA</source>
        <translation>die Datei ist abgeschnitten: ihre Daten brechen nach Satz %1 von %2 ab, ohne END_DATA</translation>
    </message>
    <message>
        <source>the file is cut short: its data breaks off after set %1, without END_DATA</source>
        <translation>die Datei ist abgeschnitten: ihre Daten brechen nach Satz %1 ab, ohne END_DATA</translation>
    </message>
    <message>
        <source>the file holds %1 sets where its NUMBER_OF_SETS gives %2</source>
        <translation>die Datei enthält %1 Sätze, wo ihr NUMBER_OF_SETS %2 angibt</translation>
    </message>
    <message>
        <source>the file is larger than any measurement file (more than %1 MB)</source>
        <translation>die Datei ist größer als jede Messdatei (mehr als %1 MB)</translation>
    </message>
    <message>
        <source>its XYZ are absolute and read against their brightest patch, but that patch, set %1 (%2), has an X, Y or Z of 0 or less: it is no white</source>
        <translation>ihre XYZ-Werte sind absolut und werden gegen ihr hellstes Feld gelesen, doch dieses Feld, Satz %1 (%2), hat ein X, Y oder Z von 0 oder weniger: es ist kein Weiß</translation>
    </message>
    <message>
        <source>its XYZ are absolute and read against their brightest patch, but that patch, set %1, has an X, Y or Z of 0 or less: it is no white</source>
        <translation>ihre XYZ-Werte sind absolut und werden gegen ihr hellstes Feld gelesen, doch dieses Feld, Satz %1, hat ein X, Y oder Z von 0 oder weniger: es ist kein Weiß</translation>
    </message>
    <message>
        <source>its %1 wavelengths from %2 to %3 nm lie outside %4 to %5 nm, the wavelengths colour is weighed over</source>
        <translation>ihre %1 Wellenlängen von %2 bis %3 nm liegen außerhalb von %4 bis %5 nm, den Wellenlängen, über die die Farbe gewichtet wird</translation>
    </message>
    <message>
        <source>its %1 wavelengths from %2 to %3 nm, %4 nm apart, cannot be brought onto steps of 5 or 10 nm within the %5 samples a spectrum holds, even over %6 to %7 nm alone, the wavelengths colour is weighed over</source>
        <translation>ihre %1 Wellenlängen von %2 bis %3 nm im Abstand von %4 nm lassen sich nicht innerhalb der %5 Stützstellen eines Spektrums auf Schritte von 5 oder 10 nm bringen, auch nicht allein über %6 bis %7 nm, die Wellenlängen, über die die Farbe gewichtet wird</translation>
    </message>
</context>
<context>
    <name>ProfileFile</name>
    <message>
        <source>the profile file is larger than the program reads (%1 MB)</source>
        <translation>die Profildatei ist größer, als das Programm liest (%1 MB)</translation>
    </message>
    <message>
        <source>there is not enough memory to read the profile file</source>
        <translation>es ist nicht genug Speicher frei, um die Profildatei zu lesen</translation>
    </message>
    <message>
        <source>the profile file cannot be read: it is not a regular file</source>
        <translation>die Profildatei kann nicht gelesen werden: sie ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>the profile file gave fewer bytes than its size: it was cut short while it was read, or cannot be read</source>
        <translation>die Profildatei lieferte weniger Bytes als ihre Größe: sie wurde beim Lesen gekürzt oder kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the profile file cannot be read: no such file</source>
        <translation>die Profildatei kann nicht gelesen werden: es gibt keine solche Datei</translation>
    </message>
    <message>
        <source>the profile file cannot be read: no permission to read it</source>
        <translation>die Profildatei kann nicht gelesen werden: es fehlt die Berechtigung, sie zu lesen</translation>
    </message>
    <message>
        <source>the profile file cannot be read</source>
        <translation>die Profildatei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>the program holds no such built-in profile</source>
        <translation>das Programm enthält kein solches eingebautes Profil</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_CurveFile</name>
    <message>
        <source>it is not a regular file (a pipe, a device or a folder)</source>
        <translation>sie ist keine gewöhnliche Datei (eine Pipe, ein Gerät oder ein Ordner)</translation>
    </message>
    <message>
        <source>it is larger than any curve file (%1 KB)</source>
        <translation>sie ist größer als jede Kurvendatei (%1 KB)</translation>
    </message>
    <message>
        <source>it became shorter while it was read</source>
        <translation>sie wurde kürzer, während sie gelesen wurde</translation>
    </message>
    <message>
        <source>there is not enough memory to read it</source>
        <translation>es ist nicht genug Speicher frei, um sie zu lesen</translation>
    </message>
    <message>
        <source>it is empty</source>
        <translation>sie ist leer</translation>
    </message>
    <message>
        <source>the bounds of curve %1 cannot be read</source>
        <translation>die Grenzen der Kurve %1 sind nicht lesbar</translation>
    </message>
    <message>
        <source>the bounds of curve %1 enclose nothing</source>
        <translation>die Grenzen der Kurve %1 umschließen keine Fläche</translation>
    </message>
    <message>
        <source>the number of points of curve %1 cannot be read</source>
        <translation>die Punktzahl der Kurve %1 ist nicht lesbar</translation>
    </message>
    <message>
        <source>curve %1 has fewer than two points</source>
        <translation>die Kurve %1 hat weniger als zwei Punkte</translation>
    </message>
    <message>
        <source>curve %1 announces %2 points but holds %3</source>
        <translation>die Kurve %1 kündigt %2 Punkte an, enthält aber %3</translation>
    </message>
    <message>
        <source>point %1 of curve %2 cannot be read</source>
        <translation>Punkt %1 der Kurve %2 ist nicht lesbar</translation>
    </message>
    <message>
        <source>point %1 of curve %2 (%3, %4) lies outside its bounds (%5 to %6, %7 to %8)</source>
        <translation>Punkt %1 der Kurve %2 (%3, %4) liegt außerhalb ihrer Grenzen (%5 bis %6, %7 bis %8)</translation>
    </message>
    <message>
        <source>curve %1 has two points at x %2</source>
        <translation>die Kurve %1 hat zwei Punkte bei x %2</translation>
    </message>
    <message>
        <source>the points of curve %1 are not in order of increasing x (%2 follows %3)</source>
        <translation>die Punkte der Kurve %1 sind nicht nach steigendem x geordnet (%2 folgt auf %3)</translation>
    </message>
    <message>
        <source>curve %1 holds more than the %2 points it announces</source>
        <translation>die Kurve %1 enthält mehr als die %2 angekündigten Punkte</translation>
    </message>
    <message>
        <source>it is not a curve file</source>
        <translation>sie ist keine Kurvendatei</translation>
    </message>
    <message>
        <source>it holds no curve named %1</source>
        <translation>sie enthält keine Kurve namens %1</translation>
    </message>
    <message>
        <source>it holds curve %1 more than once</source>
        <translation>sie enthält die Kurve %1 mehr als einmal</translation>
    </message>
</context>
<context>
    <name>SpectralLight</name>
    <message>
        <source>The light file %1 cannot be read: %2.</source>
        <translation>Die Lichtdatei %1 kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>The light file %1 holds no spectrum.</source>
        <translation>Die Lichtdatei %1 enthält kein Spektrum.</translation>
    </message>
    <message>
        <source>There is no light file &quot;%1&quot; in the illuminants folder %2.</source>
        <translation>Im Ordner der Lichtarten %2 gibt es keine Lichtdatei „%1“.</translation>
    </message>
    <message>
        <source>The light &quot;%1&quot; is claimed by more than one file in the illuminants folder %2: %3. None of them is read; rename or remove all but one.</source>
        <translation>Die Lichtart „%1“ wird von mehr als einer Datei im Ordner der Lichtarten %2 beansprucht: %3. Keine davon wird gelesen; benennen Sie alle bis auf eine um oder entfernen Sie sie.</translation>
    </message>
    <message>
        <source>%1, observer %2</source>
        <comment>the light and the observer a spectral image is weighed under</comment>
        <translation>%1, Beobachter %2</translation>
    </message>
</context>
<context>
    <name>QDialog</name>
    <message>
        <source>Save Curve as</source>
        <comment>Save dialog caption</comment>
        <translation>Kurve speichern unter</translation>
    </message>
</context>
<context>
    <name>Qv_ColorProfile</name>
    <message>
        <source>the profile is damaged: its header or tag table does not fit its size</source>
        <translation>das Profil ist beschädigt: sein Kopf oder seine Tag-Tabelle passt nicht zu seiner Größe</translation>
    </message>
    <message>
        <source>Little CMS cannot read the profile: %1</source>
        <translation>Little CMS kann das Profil nicht lesen: %1</translation>
    </message>
    <message>
        <source>the profile cannot be used</source>
        <translation>das Profil kann nicht verwendet werden</translation>
    </message>
</context>
<context>
    <name>Qv_SaveFile</name>
    <message>
        <source>%1 is a link that another user put in a folder that everyone may write to; it is not followed.</source>
        <translation>%1 ist ein Link, den ein anderer Benutzer in einen Ordner gelegt hat, in den alle schreiben dürfen; ihm wird nicht gefolgt.</translation>
    </message>
    <message>
        <source>The folder %1 was moved or replaced during the save; nothing was saved.</source>
        <translation>Der Ordner %1 wurde während des Speicherns verschoben oder ersetzt; es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>The temporary file %1 was replaced by another file during the save; nothing was saved.</source>
        <translation>Die temporäre Datei %1 wurde während des Speicherns durch eine andere Datei ersetzt; es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>The temporary file %1 was replaced by another file during the save; %2 now holds that other file, which was left as it is. Nothing was saved.</source>
        <translation>Die temporäre Datei %1 wurde während des Speicherns durch eine andere Datei ersetzt; %2 enthält jetzt diese andere Datei, die so belassen wurde. Es wurde nichts gespeichert.</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_Application</name>
    <message>
        <source>Settings</source>
        <comment>Dialog caption</comment>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>The settings could not be written to &apos;%1&apos;. The program keeps them while it runs and tries again at the next change and at Quit.</source>
        <comment>Error message dialog text</comment>
        <translation>Die Einstellungen konnten nicht in „%1“ geschrieben werden. Das Programm behält sie, solange es läuft, und versucht es bei der nächsten Änderung und beim Beenden erneut.</translation>
    </message>
    <message>
        <source>Hot Folders</source>
        <comment>Window title</comment>
        <translation>Überwachte Ordner</translation>
    </message>
    <message>
        <source>Profiles</source>
        <comment>Window title</comment>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Collection %1</source>
        <comment>Window title</comment>
        <translation>Sammlung %1</translation>
    </message>
    <message>
        <source>Collection</source>
        <comment>Title in Menu Bar</comment>
        <translation>Sammlung</translation>
    </message>
    <message>
        <source>View</source>
        <comment>Title in Menu Bar</comment>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Window</source>
        <comment>Title in Menu Bar</comment>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <comment>Menu entry</comment>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Help</source>
        <comment>Title in Menu Bar</comment>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <comment>Menu entry</comment>
        <translation>Nach Aktualisierungen suchen...</translation>
    </message>
    <message>
        <source>Support...</source>
        <comment>Menu entry</comment>
        <translation>Support...</translation>
    </message>
    <message>
        <source>About Quorvel Tarvik</source>
        <comment>Menu entry</comment>
        <translation>Über Quorvel Tarvik</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <comment>Menu entry</comment>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <comment>Menu entry</comment>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Rename...</source>
        <comment>Menu entry</comment>
        <translation>&amp;Umbenennen...</translation>
    </message>
    <message>
        <source>&amp;Save...</source>
        <comment>Menu entry</comment>
        <translation>&amp;Speichern...</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>Menu entry</comment>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <comment>Menu entry</comment>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Gamut Warning</source>
        <comment>Menu entry</comment>
        <translation>Farbumfang-Warnung</translation>
    </message>
    <message>
        <source>Hot Folders</source>
        <comment>Menu entry</comment>
        <translation>Überwachte Ordner</translation>
    </message>
    <message>
        <source>Profiles</source>
        <comment>Menu entry</comment>
        <translation>Profile</translation>
    </message>
    <message>
        <source>&amp;Minimize Window</source>
        <comment>Menu entry</comment>
        <translation>Fenster &amp;minimieren</translation>
    </message>
    <message>
        <source>Bring All To Front</source>
        <comment>Menu entry</comment>
        <translation>Alle nach vorne bringen</translation>
    </message>
    <message>
        <source>Open Collection</source>
        <comment>Dialog caption</comment>
        <translation>Sammlung öffnen</translation>
    </message>
    <message>
        <source>Rename Collection</source>
        <comment>window title</comment>
        <translation>Sammlung umbenennen</translation>
    </message>
    <message>
        <source>Save Collection</source>
        <comment>Dialog caption</comment>
        <translation>Sammlung speichern</translation>
    </message>
    <message>
        <source>The collection could not be saved as &apos;%1&apos;.</source>
        <comment>Messagebox when saving collection</comment>
        <translation>Die Sammlung konnte nicht als „%1“ gespeichert werden.</translation>
    </message>
    <message>
        <source>Closing Collection</source>
        <comment>Messagebox when closing collection</comment>
        <translation>Sammlung schließen</translation>
    </message>
    <message>
        <source>Do you want to save the Collection &apos;%1&apos;?</source>
        <comment>Messagebox when closing collection</comment>
        <translation>Möchten Sie die Sammlung „%1“ speichern?</translation>
    </message>
    <message>
        <source>XML files (*.xml)</source>
        <comment>File dialog filter</comment>
        <translation>XML-Dateien (*.xml)</translation>
    </message>
    <message>
        <source>Cannot open collection %1:
%2.</source>
        <comment>Error message dialog text</comment>
        <translation>Die Sammlung %1 kann nicht geöffnet werden:
%2.</translation>
    </message>
    <message>
        <source>further fields not taken as written: %1</source>
        <comment>Error message dialog text</comment>
        <translation>weitere nicht wie geschrieben übernommene Felder: %1</translation>
    </message>
    <message>
        <source>Collection %1 was opened, but these fields were not taken as written and keep their defaults:
%2</source>
        <comment>Error message dialog text</comment>
        <translation>Die Sammlung %1 wurde geöffnet, aber diese Felder wurden nicht wie geschrieben übernommen und behalten ihre Voreinstellung:
%2</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_CollectionWindow</name>
    <message>
        <source>&lt;&lt;</source>
        <translation>&lt;&lt;</translation>
    </message>
    <message>
        <source>Add...</source>
        <translation>Hinzufügen...</translation>
    </message>
    <message>
        <source>&lt;-</source>
        <translation>&lt;-</translation>
    </message>
    <message>
        <source>-&gt;</source>
        <translation>-&gt;</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>&gt;&gt;</source>
        <translation>&gt;&gt;</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>Color Management</source>
        <translation>Farbmanagement</translation>
    </message>
    <message>
        <source>use and synchronize for ALL Images in this Collection</source>
        <translation>für ALLE Bilder der Sammlung übernehmen</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Perceptual</source>
        <comment>Rendering Intent in dialog</comment>
        <translation>Perzeptiv</translation>
    </message>
    <message>
        <source>Relative Colorimetric</source>
        <comment>Rendering Intent in dialog</comment>
        <translation>Relativ farbmetrisch</translation>
    </message>
    <message>
        <source>Rel. Colorimetric with Blackcomp.</source>
        <comment>Rendering Intent in dialog</comment>
        <translation>Rel. farbmetrisch mit Tiefenkomp.</translation>
    </message>
    <message>
        <source>Saturation</source>
        <comment>Rendering Intent in dialog</comment>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>Absolute Colorimetric</source>
        <comment>Rendering Intent in dialog</comment>
        <translation>Absolut farbmetrisch</translation>
    </message>
    <message>
        <source>is active</source>
        <translation>ist aktiv</translation>
    </message>
    <message>
        <source>Image Profile</source>
        <translation>Bildprofil</translation>
    </message>
    <message>
        <source>Working Space</source>
        <translation>Arbeitsfarbraum</translation>
    </message>
    <message>
        <source>Output Profile</source>
        <translation>Ausgabeprofil</translation>
    </message>
    <message>
        <source>Monitor Profile</source>
        <translation>Monitorprofil</translation>
    </message>
    <message>
        <source>Add to Hot Folder List</source>
        <translation>Zur Liste der überwachten Ordner hinzufügen</translation>
    </message>
    <message>
        <source>Properties of current Image</source>
        <translation>Eigenschaften des aktuellen Bildes</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Profiles</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Transfer Curve</source>
        <translation>Übertragungskurve</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Choose image file(s) to open</source>
        <comment>Dialog caption</comment>
        <translation>Zu öffnende Bilddatei(en) wählen</translation>
    </message>
    <message>
        <source>Monitor Profile is empty</source>
        <translation>Monitorprofil ist leer</translation>
    </message>
    <message>
        <source>sRGB (no display profile assigned)</source>
        <translation>sRGB (kein Bildschirmprofil zugewiesen)</translation>
    </message>
    <message>
        <source>sRGB (display profile not readable)</source>
        <translation>sRGB (Bildschirmprofil nicht lesbar)</translation>
    </message>
    <message>
        <source>Embedded: </source>
        <translation>Eingebettet: </translation>
    </message>
    <message>
        <source>Embedded / Default</source>
        <translation>Eingebettet / Standard</translation>
    </message>
    <message>
        <source>Image Profile is empty</source>
        <translation>Bildprofil ist leer</translation>
    </message>
    <message>
        <source>Lab color space</source>
        <translation>Lab-Farbraum</translation>
    </message>
    <message>
        <source>Spectral data</source>
        <translation>Spektraldaten</translation>
    </message>
    <message>
        <source>Image Type is unknown</source>
        <translation>Bildtyp ist unbekannt</translation>
    </message>
    <message>
        <source>Work Profile is empty</source>
        <translation>Arbeitsfarbraum ist leer</translation>
    </message>
    <message>
        <source>Spot List</source>
        <translation>Sonderfarbenliste</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Output Profile is empty</source>
        <translation>Ausgabeprofil ist leer</translation>
    </message>
    <message>
        <source>Output Type is unknown</source>
        <translation>Ausgabetyp ist unbekannt</translation>
    </message>
    <message>
        <source>Choose Hot Folder</source>
        <comment>Dialog caption</comment>
        <translation>Überwachten Ordner wählen</translation>
    </message>
    <message>
        <source>Error</source>
        <comment>Error message dialog title</comment>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Hot Folder &apos;%1&apos; already exists!</source>
        <comment>Error message dialog text</comment>
        <translation>Der überwachte Ordner „%1“ existiert bereits!</translation>
    </message>
    <message>
        <source>Add Images</source>
        <comment>Dialog caption</comment>
        <translation>Bilder hinzufügen</translation>
    </message>
    <message>
        <source>A collection holds at most %1 images: %2 of the images were not added.</source>
        <translation>Eine Sammlung fasst höchstens %1 Bilder: %2 der Bilder wurden nicht hinzugefügt.</translation>
    </message>
    <message>
        <source>Camera profiles (.dcp) are looked for in: %1</source>
        <comment>Image profile panel; %1 lists folders</comment>
        <translation>Kameraprofile (.dcp) werden gesucht in: %1</translation>
    </message>
    <message>
        <source>%1: no camera profile matches</source>
        <comment>Image profile panel; %1 is the camera</comment>
        <translation>%1: kein passendes Kameraprofil</translation>
    </message>
    <message>
        <source>%1: no camera profile found; drawn through the camera&apos;s standard matrix</source>
        <comment>Image profile panel; %1 is the camera</comment>
        <translation>%1: kein Kameraprofil gefunden; dargestellt über die Standardmatrix der Kamera</translation>
    </message>
    <message>
        <source>%1 cannot be used: %2</source>
        <comment>Profile panel; %1 is the profile&apos;s file, %2 why</comment>
        <translation>%1 kann nicht verwendet werden: %2</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_CollectionXml</name>
    <message>
        <source>the file does not exist</source>
        <translation>die Datei existiert nicht</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>die Datei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>not a readable collection file</source>
        <translation>keine lesbare Sammlungsdatei</translation>
    </message>
    <message>
        <source>it holds %1 images, and a collection holds at most %2</source>
        <translation>sie enthält %1 Bilder, eine Sammlung fasst aber höchstens %2</translation>
    </message>
    <message>
        <source>the file is larger than any collection (more than %1 MB)</source>
        <translation>die Datei ist größer als jede Sammlung (mehr als %1 MB)</translation>
    </message>
    <message>
        <source>the file is not a regular file (a pipe, a device or a folder)</source>
        <translation>die Datei ist keine gewöhnliche Datei (eine Pipe, ein Gerät oder ein Ordner)</translation>
    </message>
    <message>
        <source>the file became shorter while it was read</source>
        <translation>die Datei wurde kürzer, während sie gelesen wurde</translation>
    </message>
    <message>
        <source>image %1: %2</source>
        <translation>Bild %1: %2</translation>
    </message>
    <message>
        <source>the collection: %1</source>
        <translation>die Sammlung: %1</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_DensitometerWidget</name>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>x:</source>
        <translation>x:</translation>
    </message>
    <message>
        <source>y:</source>
        <translation>y:</translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation>Spektrum</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Work</source>
        <translation>Arbeitsfarbraum</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Eigene Werte</translation>
    </message>
    <message>
        <source>Ch%1:</source>
        <translation>Kanal %1:</translation>
    </message>
    <message>
        <source>R:</source>
        <translation>R:</translation>
    </message>
    <message>
        <source>G:</source>
        <translation>G:</translation>
    </message>
    <message>
        <source>B:</source>
        <translation>B:</translation>
    </message>
    <message>
        <source>L*:</source>
        <translation>L*:</translation>
    </message>
    <message>
        <source>a*:</source>
        <translation>a*:</translation>
    </message>
    <message>
        <source>b*:</source>
        <translation>b*:</translation>
    </message>
    <message>
        <source>Ch%1:</source>
        <comment>component of multi channel original color</comment>
        <translation>Kanal %1:</translation>
    </message>
    <message>
        <source>%1:</source>
        <comment>named component of multi channel original color</comment>
        <translation>%1:</translation>
    </message>
    <message>
        <source>Ch%1:</source>
        <comment>component of multi channel output color</comment>
        <translation>Kanal %1:</translation>
    </message>
    <message>
        <source>R:</source>
        <comment>component of RGB</comment>
        <translation>R:</translation>
    </message>
    <message>
        <source>G:</source>
        <comment>component of RGB</comment>
        <translation>G:</translation>
    </message>
    <message>
        <source>B:</source>
        <comment>component of RGB</comment>
        <translation>B:</translation>
    </message>
    <message>
        <source>C:</source>
        <comment>component of CMY</comment>
        <translation>C:</translation>
    </message>
    <message>
        <source>M:</source>
        <comment>component of CMY</comment>
        <translation>M:</translation>
    </message>
    <message>
        <source>Y:</source>
        <comment>component of CMY</comment>
        <translation>Y:</translation>
    </message>
    <message>
        <source>C:</source>
        <comment>component of CMYK</comment>
        <translation>C:</translation>
    </message>
    <message>
        <source>M:</source>
        <comment>component of CMYK</comment>
        <translation>M:</translation>
    </message>
    <message>
        <source>Y:</source>
        <comment>component of CMYK</comment>
        <translation>Y:</translation>
    </message>
    <message>
        <source>K:</source>
        <comment>component of CMYK</comment>
        <translation>K:</translation>
    </message>
    <message>
        <source>L*:</source>
        <comment>component of L*a*b*</comment>
        <translation>L*:</translation>
    </message>
    <message>
        <source>a*:</source>
        <comment>component of L*a*b*</comment>
        <translation>a*:</translation>
    </message>
    <message>
        <source>b*:</source>
        <comment>component of L*a*b*</comment>
        <translation>b*:</translation>
    </message>
    <message>
        <source>K:</source>
        <comment>component of GrayScale</comment>
        <translation>K:</translation>
    </message>
    <message>
        <source>Gr:</source>
        <comment>component of GrayScale</comment>
        <translation>Gr:</translation>
    </message>
    <message>
        <source>∆E:</source>
        <translation>∆E:</translation>
    </message>
    <message>
        <source>Reference %1: &quot;%2&quot; is not a number (type it as %3, for example).</source>
        <translation>Referenz %1: „%2“ ist keine Zahl (zum Beispiel als %3 eingeben).</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_Dialogs</name>
    <message>
        <source>Perceptual</source>
        <translation>Perzeptiv</translation>
    </message>
    <message>
        <source>Relative Colorimetric</source>
        <translation>Relativ farbmetrisch</translation>
    </message>
    <message>
        <source>Rel. Colorimetric with Blackcomp.</source>
        <translation>Rel. farbmetrisch mit Tiefenkomp.</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>Absolute Colorimetric</source>
        <translation>Absolut farbmetrisch</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_EditProfileDialog</name>
    <message>
        <source>Save DCP Profile</source>
        <comment>Save dialog caption</comment>
        <translation>DCP-Profil speichern</translation>
    </message>
    <message>
        <source>Save ICC Profile</source>
        <comment>Save dialog caption</comment>
        <translation>ICC-Profil speichern</translation>
    </message>
    <message>
        <source>Could not save DCP profile &apos;%1&apos;!</source>
        <comment>Error message dialog text</comment>
        <translation>Das DCP-Profil „%1“ konnte nicht gespeichert werden!</translation>
    </message>
    <message>
        <source>Could not save ICC profile &apos;%1&apos;!</source>
        <comment>Error message dialog text</comment>
        <translation>Das ICC-Profil „%1“ konnte nicht gespeichert werden!</translation>
    </message>
    <message>
        <source>Error</source>
        <comment>Error message dialog title</comment>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Could not save DCP profile &apos;%1&apos;: %2</source>
        <comment>Error message dialog text</comment>
        <translation>Das DCP-Profil „%1“ konnte nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Could not save ICC profile &apos;%1&apos;: %2</source>
        <comment>Error message dialog text</comment>
        <translation>Das ICC-Profil „%1“ konnte nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Could not save curve file &apos;%1&apos;!</source>
        <comment>Error message dialog text</comment>
        <translation>Die Kurvendatei „%1“ konnte nicht gespeichert werden!</translation>
    </message>
    <message>
        <source>Could not save curve file &apos;%1&apos;: %2</source>
        <comment>Error message dialog text</comment>
        <translation>Die Kurvendatei „%1“ konnte nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Could not load curve file &apos;%1&apos;: %2</source>
        <comment>Error message dialog text</comment>
        <translation>Die Kurvendatei „%1“ konnte nicht geladen werden: %2</translation>
    </message>
    <message>
        <source>the bounds of curve %1 reach beyond 0 to 255</source>
        <comment>Reason a curve file could not be loaded</comment>
        <translation>die Grenzen der Kurve %1 reichen über 0 bis 255 hinaus</translation>
    </message>
    <message>
        <source>Delete Curve</source>
        <comment>Question dialog title</comment>
        <translation>Kurve löschen</translation>
    </message>
    <message>
        <source>Do you want to delete the curve file &apos;%1&apos;?</source>
        <comment>Question dialog text</comment>
        <translation>Möchten Sie die Kurvendatei „%1“ löschen?</translation>
    </message>
    <message>
        <source>Could not delete curve file &apos;%1&apos;: %2</source>
        <comment>Error message dialog text</comment>
        <translation>Die Kurvendatei „%1“ konnte nicht gelöscht werden: %2</translation>
    </message>
    <message>
        <source>These points make no curve (fewer than two, or not in order of increasing x): the picture keeps its tone curve from before.</source>
        <comment>Note in the curve editor</comment>
        <translation>Diese Punkte ergeben keine Kurve (weniger als zwei oder nicht nach steigendem x geordnet): das Bild behält seine bisherige Tonkurve.</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_EditProfileDialogClass</name>
    <message>
        <source>Profile Curve Editor</source>
        <translation>Profilkurven-Editor</translation>
    </message>
    <message>
        <source>in(X)</source>
        <translation>Ein(X)</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>out(Y)</source>
        <translation>Aus(Y)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Laden</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ExportWorker</name>
    <message>
        <source>No file name was given for the export.</source>
        <translation>Für den Export wurde kein Dateiname angegeben.</translation>
    </message>
    <message>
        <source>There is no image to export.</source>
        <translation>Es gibt kein Bild zum Exportieren.</translation>
    </message>
    <message>
        <source>The output profile has no colour channels to write.</source>
        <translation>Das Ausgabeprofil hat keine Farbkanäle, die geschrieben werden könnten.</translation>
    </message>
    <message>
        <source>The image is too large for an uncompressed TIFF file.</source>
        <translation>Das Bild ist zu groß für eine unkomprimierte TIFF-Datei.</translation>
    </message>
    <message>
        <source>The file %1 cannot be created.</source>
        <translation>Die Datei %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>The file %1 could not be written.</source>
        <translation>Die Datei %1 konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The file %1 could not be written: %2</source>
        <translation>Die Datei %1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>There is not enough memory to export the image.</source>
        <translation>Es ist nicht genug Speicher vorhanden, um das Bild zu exportieren.</translation>
    </message>
    <message>
        <source>No output profile is chosen to export into.</source>
        <translation>Es ist kein Ausgabeprofil für den Export gewählt.</translation>
    </message>
    <message>
        <source>The output profile&apos;s %1 colour channels do not fit the chosen output type (%2 channels).</source>
        <translation>Die %1 Farbkanäle des Ausgabeprofils passen nicht zum gewählten Ausgabetyp (%2 Kanäle).</translation>
    </message>
    <message>
        <source>Only an RGB or Lab working space can be exported; choose an output profile to write other colour spaces.</source>
        <translation>Nur ein RGB- oder Lab-Arbeitsfarbraum kann exportiert werden; wählen Sie ein Ausgabeprofil, um andere Farbräume zu schreiben.</translation>
    </message>
    <message>
        <source>The working space does not fit the file&apos;s colour space.</source>
        <translation>Der Arbeitsfarbraum passt nicht zum Farbraum der Datei.</translation>
    </message>
    <message>
        <source>The image has no colour profile to convert it from; assign one in the image set-up.</source>
        <translation>Das Bild hat kein Farbprofil, aus dem es umgerechnet werden kann; weisen Sie ihm eines bei der Bildeinrichtung zu.</translation>
    </message>
    <message>
        <source>The colour conversion between the image&apos;s profiles cannot be set up.</source>
        <translation>Die Farbumrechnung zwischen den Profilen des Bildes kann nicht eingerichtet werden.</translation>
    </message>
    <message>
        <source>The colour conversion of the image failed.</source>
        <translation>Die Farbumrechnung des Bildes ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The file %1 cannot be created: %2</source>
        <translation>Die Datei %1 kann nicht angelegt werden: %2</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_SpotMix</name>
    <message>
        <source>The process colours cannot be mixed with the spot colours: the profile %1 cannot be used.</source>
        <comment>%1 is the profile&apos;s file</comment>
        <translation>Die Prozessfarben können nicht mit den Sonderfarben gemischt werden: Das Profil %1 kann nicht verwendet werden.</translation>
    </message>
    <message>
        <source>There is not enough memory to mix the spot colours.</source>
        <translation>Es ist nicht genug Speicher vorhanden, um die Sonderfarben zu mischen.</translation>
    </message>
    <message>
        <source>The spots of the list are measured on different wavelengths, so they cannot be mixed together.</source>
        <translation>Die Sonderfarben der Liste sind auf verschiedenen Wellenlängen gemessen, daher können sie nicht miteinander gemischt werden.</translation>
    </message>
    <message>
        <source>The tint model of a spot cannot be worked out from its tint ramp, so the spot colours cannot be mixed.</source>
        <translation>Das Tonwertmodell einer Sonderfarbe lässt sich nicht aus ihrer Tonwertreihe ermitteln, daher können die Sonderfarben nicht gemischt werden.</translation>
    </message>
    <message>
        <source>The image has no channels beyond its %1 process colours, so there are no spot colours to mix.</source>
        <comment>%1 is the number of process channels</comment>
        <translation>Das Bild hat keine Kanäle außer seinen %1 Prozessfarben, daher gibt es keine Sonderfarben zu mischen.</translation>
    </message>
    <message>
        <source>No channel of the image is set up as a spot colour, so there are no spot colours to mix.</source>
        <translation>Kein Kanal des Bildes ist als Sonderfarbe eingerichtet, daher gibt es keine Sonderfarben zu mischen.</translation>
    </message>
    <message>
        <source>The spot list could not be read, so the spot colours cannot be mixed.</source>
        <translation>Die Sonderfarbenliste konnte nicht gelesen werden, daher können die Sonderfarben nicht gemischt werden.</translation>
    </message>
    <message>
        <source>The spot list %1 has no spot named &quot;%2&quot; (channel %3 of the image), so the spot colours cannot be mixed.</source>
        <comment>%1 is the list&apos;s file, %2 the spot&apos;s name, %3 the channel&apos;s number</comment>
        <translation>Die Sonderfarbenliste %1 enthält keine Sonderfarbe „%2“ (Kanal %3 des Bildes), daher können die Sonderfarben nicht gemischt werden.</translation>
    </message>
    <message>
        <source>The spot colours could not be mixed.</source>
        <translation>Die Sonderfarben konnten nicht gemischt werden.</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_FileProfile</name>
    <message>
        <source>sRGB (declared by the file)</source>
        <translation>sRGB (von der Datei angegeben)</translation>
    </message>
    <message>
        <source>the colour space the file declares cannot be made into a profile</source>
        <translation>aus dem Farbraum, den die Datei angibt, lässt sich kein Profil erzeugen</translation>
    </message>
    <message>
        <source>sRGB grey (declared by the file)</source>
        <translation>sRGB-Grau (von der Datei angegeben)</translation>
    </message>
    <message>
        <source>Adobe RGB (1998) (declared by the file)</source>
        <translation>Adobe RGB (1998) (von der Datei angegeben)</translation>
    </message>
    <message>
        <source>%1 (declared by the file)</source>
        <translation>%1 (von der Datei angegeben)</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_FileReading</name>
    <message>
        <source>the embedded profile is for another number of colour channels than the image has</source>
        <translation>das eingebettete Profil ist für eine andere Zahl von Farbkanälen, als das Bild hat</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_HotfolderItem</name>
    <message>
        <source>Stopped: %1</source>
        <comment>HotFolder status message</comment>
        <translation>Angehalten: %1</translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ...</source>
        <comment>HotFolder status message</comment>
        <translation>Verarbeite „%1“ ...</translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ... done</source>
        <comment>HotFolder status message</comment>
        <translation>Verarbeite „%1“ ... fertig</translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ... error</source>
        <comment>HotFolder status message</comment>
        <translation>Verarbeite „%1“ ... Fehler</translation>
    </message>
    <message>
        <source>&apos;%1&apos;: %2</source>
        <comment>HotFolder error</comment>
        <translation>„%1“: %2</translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ... done; %2</source>
        <comment>HotFolder status message</comment>
        <translation>Verarbeite „%1“ ... fertig; %2</translation>
    </message>
    <message>
        <source>no profile chosen</source>
        <comment>HotFolder output</comment>
        <translation>kein Profil gewählt</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <comment>HotFolder output: profile, rendering intent</comment>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>working space %1, %2</source>
        <comment>HotFolder output: profile, rendering intent</comment>
        <translation>Arbeitsfarbraum %1, %2</translation>
    </message>
    <message>
        <source>16-bit CIELab</source>
        <comment>HotFolder output</comment>
        <translation>16-Bit-CIELab</translation>
    </message>
    <message>
        <source>Not active.</source>
        <comment>HotFolder status message</comment>
        <translation>Nicht aktiv.</translation>
    </message>
    <message numerus="yes">
        <source>Not active: %n file(s) wait in its folder.</source>
        <comment>HotFolder status message</comment>
        <translation>
            <numerusform>Nicht aktiv: %n Datei wartet in seinem Ordner.</numerusform>
            <numerusform>Nicht aktiv: %n Dateien warten in seinem Ordner.</numerusform>
        </translation>
    </message>
    <message>
        <source>Hot folder &apos;%1&apos;: %2</source>
        <comment>Log line</comment>
        <translation>Überwachter Ordner &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; waits for the rest of its data (%2).</source>
        <comment>HotFolder status message</comment>
        <translation>&apos;%1&apos; wartet auf den Rest seiner Daten (%2).</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is converted again once it has settled (%2).</source>
        <comment>HotFolder status message</comment>
        <translation>&apos;%1&apos; wird erneut umgewandelt, sobald es sich nicht mehr ändert (%2).</translation>
    </message>
    <message>
        <source>Hot folder &apos;%1&apos;: &apos;%2&apos; converted; %3</source>
        <comment>Log line</comment>
        <translation>Überwachter Ordner &apos;%1&apos;: &apos;%2&apos; umgewandelt; %3</translation>
    </message>
    <message>
        <source>Hot folder &apos;%1&apos; stopped: %2</source>
        <comment>Log line</comment>
        <translation>Überwachter Ordner &apos;%1&apos; angehalten: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos;; sources moved to &apos;%2&apos;, failed ones to &apos;%3&apos;</source>
        <comment>HotFolder folders: processed; done, error</comment>
        <translation>„%1“; Quelldateien nach „%2“ verschoben, fehlgeschlagene nach „%3“</translation>
    </message>
    <message>
        <source>none</source>
        <comment>HotFolder untagged files: no profile</comment>
        <translation>keines</translation>
    </message>
    <message>
        <source>spectral data: none needed</source>
        <comment>HotFolder untagged files</comment>
        <translation>Spektraldaten: keines nötig</translation>
    </message>
    <message>
        <source>%1, for every file (its own profile not used)</source>
        <comment>HotFolder untagged files: image profile</comment>
        <translation>%1, für jede Datei (ihr eigenes Profil wird nicht verwendet)</translation>
    </message>
    <message>
        <source>RGB %1; CMYK %2; grey none</source>
        <comment>HotFolder untagged files: default profiles</comment>
        <translation>RGB %1; CMYK %2; Graustufen keines</translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ... done as &apos;%2&apos;</source>
        <comment>HotFolder status message</comment>
        <translation>Verarbeite „%1“ ... fertig als „%2“</translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ... done as &apos;%2&apos;; %3</source>
        <comment>HotFolder status message</comment>
        <translation>Verarbeite „%1“ ... fertig als „%2“; %3</translation>
    </message>
    <message>
        <source>camera raws, through its camera profile (pictures are refused)</source>
        <comment>HotFolder panel: the files it takes</comment>
        <translation>Kamera-Rohdateien, über sein Kameraprofil (Bilder werden abgewiesen)</translation>
    </message>
    <message>
        <source>pictures (camera raws are refused)</source>
        <comment>HotFolder panel: the files it takes</comment>
        <translation>Bilder (Kamera-Rohdateien werden abgewiesen)</translation>
    </message>
    <message>
        <source>each raw&apos;s camera standard matrix</source>
        <comment>HotFolder untagged files: no camera profile</comment>
        <translation>die Standardmatrix der Kamera jeder Rohdatei</translation>
    </message>
    <message>
        <source>camera raws, each through its camera&apos;s standard matrix: no camera profile matched (pictures are refused)</source>
        <comment>HotFolder panel: the files it takes</comment>
        <translation>Kamera-Rohdateien, jede über die Standardmatrix ihrer Kamera: kein Kameraprofil passte (Bilder werden abgewiesen)</translation>
    </message>
    <message>
        <source>one of its folders is not set</source>
        <comment>Why a hot folder could not start</comment>
        <translation>einer seiner Ordner ist nicht festgelegt</translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; is missing or is no folder</source>
        <comment>Why a hot folder could not start</comment>
        <translation>der Ordner „%1“ fehlt oder ist kein Ordner</translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; is not writable for this user</source>
        <comment>Why a hot folder could not start</comment>
        <translation>der Ordner „%1“ ist für diesen Benutzer nicht beschreibbar</translation>
    </message>
    <message>
        <source>Could not start: %1.</source>
        <comment>HotFolder status message</comment>
        <translation>Konnte nicht starten: %1.</translation>
    </message>
    <message>
        <source>Hot folder &apos;%1&apos; could not start: %2.</source>
        <comment>Log line</comment>
        <translation>Überwachter Ordner „%1“ konnte nicht starten: %2.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was moved out of the input folder now that its folder takes it.</source>
        <comment>HotFolder status message</comment>
        <translation>„%1“ wurde aus dem Eingangsordner verschoben, da sein Zielordner ihn jetzt annimmt.</translation>
    </message>
    <message>
        <source>Active: watching its folder for files.</source>
        <comment>HotFolder status message</comment>
        <translation>Aktiv: überwacht seinen Ordner auf Dateien.</translation>
    </message>
    <message>
        <source>Active: its folder can be read again; watching it for files.</source>
        <comment>HotFolder status message</comment>
        <translation>Aktiv: sein Ordner ist wieder lesbar; überwacht ihn auf Dateien.</translation>
    </message>
    <message>
        <source>Active: looking in its folder for files; no watch answers there, so each file is judged by what it holds.</source>
        <comment>HotFolder status message</comment>
        <translation>Aktiv: sieht in seinem Ordner nach Dateien; dort antwortet keine Überwachung, daher wird jede Datei nach ihrem Inhalt beurteilt.</translation>
    </message>
    <message>
        <source>Active: its folder can be read again; looking in it for files, each judged by what it holds (no watch answers there).</source>
        <comment>HotFolder status message</comment>
        <translation>Aktiv: sein Ordner ist wieder lesbar; sieht darin nach Dateien, jede nach ihrem Inhalt beurteilt (dort antwortet keine Überwachung).</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was converted and waits in the input folder until &apos;%2&apos; takes it.</source>
        <comment>HotFolder status message</comment>
        <translation>„%1“ wurde umgewandelt und wartet im Eingangsordner, bis „%2“ ihn annimmt.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was refused and waits in the input folder until &apos;%2&apos; takes it.</source>
        <comment>HotFolder status message</comment>
        <translation>„%1“ wurde abgewiesen und wartet im Eingangsordner, bis „%2“ ihn annimmt.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; could not be moved to &apos;%2&apos; and has left the input folder since: it is no longer moved.</source>
        <comment>HotFolder status message</comment>
        <translation>„%1“ konnte nicht nach „%2“ verschoben werden und hat den Eingangsordner inzwischen verlassen: er wird nicht mehr verschoben.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; waits for room in &apos;%2&apos;.</source>
        <comment>HotFolder status message</comment>
        <translation>„%1“ wartet auf Platz in „%2“.</translation>
    </message>
    <message>
        <source>A version of &apos;%1&apos; written as it left is kept until &apos;%2&apos; takes it back.</source>
        <comment>HotFolder status message</comment>
        <translation>Eine beim Verlassen geschriebene Fassung von „%1“ wird aufbewahrt, bis „%2“ sie wieder aufnimmt.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is held by the hot folder until &apos;%2&apos; takes it.</source>
        <comment>HotFolder status message</comment>
        <translation>„%1“ wird vom überwachten Ordner festgehalten, bis „%2“ sie aufnimmt.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; was written to &apos;%2&apos; as &apos;%3&apos; now that it takes it.</source>
        <comment>HotFolder status message</comment>
        <translation>„%1“ wurde nach „%2“ als „%3“ geschrieben, da dieser Ordner sie nun aufnimmt.</translation>
    </message>
    <message>
        <source>The version of &apos;%1&apos; kept as it left was taken away from where it was kept: it is no longer put back into the input folder.</source>
        <comment>HotFolder status message</comment>
        <translation>Die beim Verlassen aufbewahrte Fassung von „%1“ wurde von dort entfernt, wo sie aufbewahrt wurde: sie wird nicht mehr in den Eingangsordner zurückgelegt.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; has left the input folder before &apos;%2&apos; had room for its result: it is not converted.</source>
        <comment>HotFolder status message</comment>
        <translation>„%1“ hat den Eingangsordner verlassen, bevor „%2“ Platz für sein Ergebnis hatte: die Datei wird nicht umgewandelt.</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_HotfolderItemWidget</name>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
    <message>
        <source>Converts the files that arrive in the folder while checked</source>
        <translation>Wandelt die im Ordner eintreffenden Dateien um, solange das Feld angekreuzt ist</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Errors:</source>
        <translation>Fehler:</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) failed; last: %1</source>
        <translation>
            <numerusform>%n Datei fehlgeschlagen; zuletzt: %1</numerusform>
            <numerusform>%n Dateien fehlgeschlagen; zuletzt: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Ordner:</translation>
    </message>
    <message>
        <source>Output:</source>
        <translation>Ausgabe:</translation>
    </message>
    <message>
        <source>Files:</source>
        <translation>Dateien:</translation>
    </message>
    <message>
        <source>%1 done, %2 failed</source>
        <translation>%1 fertig, %2 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Results:</source>
        <comment>HotFolder panel: where results and sources go</comment>
        <translation>Ergebnisse:</translation>
    </message>
    <message>
        <source>Untagged files:</source>
        <comment>HotFolder panel: the profile of files without one</comment>
        <translation>Dateien ohne Profil:</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) in the error folder.</source>
        <comment>HotFolder panel</comment>
        <translation>
            <numerusform>%n Datei im Fehlerordner.</numerusform>
            <numerusform>%n Dateien im Fehlerordner.</numerusform>
        </translation>
    </message>
    <message>
        <source>Takes:</source>
        <comment>HotFolder panel: the kind of file it converts</comment>
        <translation>Nimmt an:</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_HotfolderListWidget</name>
    <message>
        <source>There are no hot folders yet. A hot folder is added with &quot;%1&quot; in a collection window: every file put into its folder is then converted with that collection&apos;s set-up.</source>
        <translation>Es gibt noch keine überwachten Ordner. Ein überwachter Ordner wird mit „%1“ in einem Sammlungsfenster hinzugefügt: Jede Datei, die in seinen Ordner gelegt wird, wird dann mit den Einstellungen dieser Sammlung umgewandelt.</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_HotfolderMoves</name>
    <message>
        <source>The file could not be moved to &apos;%1&apos;: %2</source>
        <translation>Die Datei konnte nicht nach „%1“ verschoben werden: %2</translation>
    </message>
    <message>
        <source>it changed while it was converted</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>sie wurde geändert, während sie umgewandelt wurde</translation>
    </message>
    <message>
        <source>a new version took its name in the input folder as it was moved</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>eine neue Version nahm ihren Namen im Eingangsordner ein, während sie verschoben wurde</translation>
    </message>
    <message>
        <source>its data file &apos;%1&apos; changed while it was converted</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>ihre Datendatei „%1“ wurde geändert, während sie umgewandelt wurde</translation>
    </message>
    <message>
        <source>The data file could not be given back to the input folder beside its header, which stays there: %1; it is at &apos;%2&apos;.</source>
        <translation>Die Datendatei konnte nicht in den Eingangsordner neben ihre Kopfdatei, die dort bleibt, zurückgelegt werden: %1; sie liegt unter „%2“.</translation>
    </message>
    <message>
        <source>another file took its name in &apos;%1&apos; as it was moved there: it is converted again with its data file</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>eine andere Datei hat ihren Namen in „%1“ belegt, als sie dorthin verschoben wurde: sie wird mit ihrer Datendatei erneut umgewandelt</translation>
    </message>
    <message>
        <source>it stays in the input folder and is moved once &apos;%1&apos; takes it</source>
        <translation>sie bleibt im Eingangsordner und wird verschoben, sobald „%1“ sie annimmt</translation>
    </message>
    <message>
        <source>it could not be given its name back in the input folder either and lies hidden at &apos;%1&apos;; it is given back as soon as the folder lets it, and moved once &apos;%2&apos; takes it</source>
        <translation>auch ihr Name im Eingangsordner konnte ihr nicht zurückgegeben werden, sie liegt verborgen unter „%1“; sie wird zurückgelegt, sobald der Ordner es zulässt, und verschoben, sobald „%2“ sie annimmt</translation>
    </message>
    <message>
        <source>%1; its result is &apos;%2&apos;.</source>
        <translation>%1; ihr Ergebnis ist „%2“.</translation>
    </message>
    <message>
        <source>The file and its data file &apos;%1&apos; could not be moved to &apos;%2&apos;: %3; both stay in the input folder and are moved once that folder takes them.</source>
        <translation>Die Datei und ihre Datendatei „%1“ konnten nicht nach „%2“ verschoben werden: %3; beide bleiben im Eingangsordner und werden verschoben, sobald jener Ordner sie annimmt.</translation>
    </message>
    <message>
        <source>The file and its data file &apos;%1&apos; could not be moved to &apos;%2&apos;: %3; both stay in the input folder and are moved once that folder takes them; their result is &apos;%4&apos;.</source>
        <translation>Die Datei und ihre Datendatei „%1“ konnten nicht nach „%2“ verschoben werden: %3; beide bleiben im Eingangsordner und werden verschoben, sobald jener Ordner sie annimmt; ihr Ergebnis ist „%4“.</translation>
    </message>
    <message>
        <source>It was written to as it left the input folder, and that version could not be put back there: %1. It is kept at &apos;%2&apos; and goes back to the input folder, to be converted, once that folder takes it.</source>
        <translation>Sie wurde beschrieben, als sie den Eingangsordner verließ, und diese Fassung konnte nicht dorthin zurückgelegt werden: %1. Sie wird unter „%2“ aufbewahrt und kommt in den Eingangsordner zurück, um umgewandelt zu werden, sobald dieser sie aufnimmt.</translation>
    </message>
    <message>
        <source>It was written to as it left the input folder, and that version could not be put back there: %1. It is kept at &apos;%2&apos; and goes back to the input folder, to be converted, once that folder takes it; its note for the next start could not be written to &apos;%3&apos;: %4, so it stays there should the program end first.</source>
        <translation>Sie wurde beschrieben, als sie den Eingangsordner verließ, und diese Fassung konnte nicht dorthin zurückgelegt werden: %1. Sie wird unter „%2“ aufbewahrt und kommt in den Eingangsordner zurück, um umgewandelt zu werden, sobald dieser sie aufnimmt; ihre Notiz für den nächsten Start konnte nicht nach „%3“ geschrieben werden: %4, daher bleibt sie dort, falls das Programm vorher endet.</translation>
    </message>
    <message>
        <source>It was written to as it left the input folder, and that version could not be put back there: %1, nor kept beside its copy in &apos;%2&apos;: %3. The program holds it and writes it back to the input folder, to be converted, once that folder takes it; should the hot folder stop first, it is written into whichever of its folders takes it, and a kill loses it.</source>
        <translation>Sie wurde beschrieben, als sie den Eingangsordner verließ, und diese Fassung konnte nicht dorthin zurückgelegt werden: %1, und auch nicht neben ihrer Kopie in „%2“ aufbewahrt werden: %3. Das Programm hält sie fest und schreibt sie in den Eingangsordner zurück, um sie umzuwandeln, sobald dieser sie aufnimmt; hält der überwachte Ordner vorher an, wird sie in denjenigen seiner Ordner geschrieben, der sie aufnimmt, und ein erzwungenes Beenden (kill) lässt sie verloren gehen.</translation>
    </message>
    <message>
        <source>right after it was moved to &apos;%1&apos;, another process moved it on from there; nothing was written there again</source>
        <translation>gleich nachdem sie nach „%1“ verschoben wurde, hat ein anderer Prozess sie von dort weiterverschoben; dort wurde nichts erneut geschrieben</translation>
    </message>
    <message>
        <source>right after it was moved to &apos;%1&apos;, another process put a file of its own under that name; that file is left as it is, and this file, which had no name left, was written beside it as &apos;%2&apos;</source>
        <translation>gleich nachdem sie nach „%1“ verschoben wurde, hat ein anderer Prozess eine eigene Datei unter diesen Namen gelegt; jene Datei wurde so belassen, und diese Datei, die keinen Namen mehr hatte, wurde daneben als „%2“ geschrieben</translation>
    </message>
    <message>
        <source>right after it was moved to &apos;%1&apos;, another process removed it; having no name left, it was written there again as &apos;%2&apos;</source>
        <translation>gleich nachdem sie nach „%1“ verschoben wurde, hat ein anderer Prozess sie entfernt; da sie keinen Namen mehr hatte, wurde sie dort erneut als „%2“ geschrieben</translation>
    </message>
    <message>
        <source>Right after it was moved to &apos;%1&apos;, another process put a file of its own under that name or removed it; that file is left as it is, and this file, which has no name left, could not be written there again: %2, nor held: %3. It is lost.</source>
        <translation>Gleich nachdem sie nach „%1“ verschoben wurde, hat ein anderer Prozess eine eigene Datei unter diesen Namen gelegt oder sie entfernt; jene Datei wurde so belassen, und diese Datei, die keinen Namen mehr hat, konnte dort nicht erneut geschrieben werden: %2, und auch nicht festgehalten werden: %3. Sie ist verloren.</translation>
    </message>
    <message>
        <source>Right after it was moved to &apos;%1&apos;, another process put a file of its own under that name or removed it; that file is left as it is, and this file, which has no name left, could not be written there again: %2. The program holds it and writes it into &apos;%3&apos; once that folder takes it; should the hot folder stop first, it is written into whichever of its folders takes it, and a kill loses it.</source>
        <translation>Gleich nachdem sie nach „%1“ verschoben wurde, hat ein anderer Prozess eine eigene Datei unter diesen Namen gelegt oder sie entfernt; jene Datei wurde so belassen, und diese Datei, die keinen Namen mehr hat, konnte dort nicht erneut geschrieben werden: %2. Das Programm hält sie fest und schreibt sie nach „%3“, sobald dieser Ordner sie aufnimmt; hält der überwachte Ordner vorher an, wird sie in denjenigen seiner Ordner geschrieben, der sie aufnimmt, und ein erzwungenes Beenden (kill) lässt sie verloren gehen.</translation>
    </message>
    <message>
        <source>A version of it that an earlier run kept lies at &apos;%1&apos; and is not taken back: &apos;%2&apos; is no longer a folder of this hot folder. It stays there.</source>
        <translation>Eine Fassung davon, die ein früherer Lauf aufbewahrt hat, liegt unter „%1“ und wird nicht zurückgeholt: „%2“ ist kein Ordner dieses überwachten Ordners mehr. Sie bleibt dort.</translation>
    </message>
    <message>
        <source>The hot folder stopped while it held &apos;%1&apos;, which none of its folders took (%2): that file is lost.</source>
        <translation>Der überwachte Ordner hat angehalten, während er „%1“ festhielt, die keiner seiner Ordner aufnahm (%2): diese Datei ist verloren.</translation>
    </message>
    <message>
        <source>The hot folder stopped while it held a version of &apos;%1&apos; written as it left, which none of its folders took (%2): that version is lost.</source>
        <translation>Der überwachte Ordner hat angehalten, während er eine beim Verlassen geschriebene Fassung von „%1“ festhielt, die keiner seiner Ordner aufnahm (%2): diese Fassung ist verloren.</translation>
    </message>
    <message>
        <source>The hot folder stopped; what it kept of &apos;%1&apos; lies at &apos;%2&apos; and is not taken further at its next start, as its note could not be written to &apos;%3&apos;: %4.</source>
        <translation>Der überwachte Ordner hat angehalten; was er von „%1“ aufbewahrt hat, liegt unter „%2“ und wird bei seinem nächsten Start nicht weitergeführt, da seine Notiz nicht nach „%3“ geschrieben werden konnte: %4.</translation>
    </message>
    <message>
        <source>The hot folder stopped while it held &apos;%1&apos;, which &apos;%3&apos; did not take: it was written to &apos;%2&apos; and goes into &apos;%3&apos; at its next start.</source>
        <translation>Der überwachte Ordner hat angehalten, während er „%1“ festhielt, die „%3“ nicht aufnahm: sie wurde nach „%2“ geschrieben und kommt bei seinem nächsten Start nach „%3“.</translation>
    </message>
    <message>
        <source>The hot folder stopped while it held a version of &apos;%1&apos; written as it left: that version was written to &apos;%2&apos; and goes back to the input folder, to be converted, at its next start.</source>
        <translation>Der überwachte Ordner hat angehalten, während er eine beim Verlassen geschriebene Fassung von „%1“ festhielt: diese Fassung wurde nach „%2“ geschrieben und kommt bei seinem nächsten Start in den Eingangsordner zurück, um umgewandelt zu werden.</translation>
    </message>
    <message>
        <source>The hot folder stopped while it held &apos;%1&apos;, which &apos;%2&apos; did not take: it was written into the input folder as &apos;%3&apos; and is converted again there at its next start, rather than lost.</source>
        <translation>Der überwachte Ordner hat angehalten, während er „%1“ festhielt, die „%2“ nicht aufnahm: sie wurde als „%3“ in den Eingangsordner geschrieben und wird dort bei seinem nächsten Start erneut umgewandelt, statt verloren zu gehen.</translation>
    </message>
    <message>
        <source>its data file &apos;%1&apos; was replaced after it was converted: the two are converted again</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>ihre Datendatei „%1“ wurde ersetzt, nachdem sie umgewandelt wurde: beide werden erneut umgewandelt</translation>
    </message>
    <message>
        <source>Its data file &apos;%1&apos; left the input folder before it was moved; the file goes to &apos;%2&apos; without it.</source>
        <translation>Ihre Datendatei „%1“ hat den Eingangsordner verlassen, bevor sie verschoben wurde; die Datei kommt ohne sie nach „%2“.</translation>
    </message>
    <message>
        <source>the note of their move could not be written to &apos;%1&apos;: %2</source>
        <translation>die Notiz ihrer Verschiebung konnte nicht nach „%1“ geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_HotfolderWorker</name>
    <message>
        <source>The folder &apos;%1&apos; is missing, is no folder or is a link.</source>
        <translation>Der Ordner „%1“ fehlt, ist kein Ordner oder ist ein Link.</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; could not be read whole: %2.</source>
        <translation>Der Ordner „%1“ konnte nicht vollständig gelesen werden: %2.</translation>
    </message>
    <message>
        <source>A version of it written as it was moved to &apos;%1&apos; before the program ended is not taken back from there to be converted: the note of an earlier version of the program names that file by its device and inode alone, which a new file may have been given since. The file there stays there as it is.</source>
        <translation>Eine Fassung davon, die geschrieben wurde, als sie nach „%1“ verschoben wurde, bevor das Programm endete, wird nicht von dort zurückgeholt, um umgewandelt zu werden: die Notiz einer früheren Version des Programms nennt diese Datei nur über ihr Gerät und ihren Inode, die inzwischen eine neue Datei erhalten haben kann. Die Datei dort bleibt dort, wie sie ist.</translation>
    </message>
    <message>
        <source>A version of it written as it was moved to &apos;%1&apos; before the program ended is not taken back from there to be converted: the file there is no longer the one noted (another file, or one changed since). It stays there as it is.</source>
        <translation>Eine Fassung davon, die geschrieben wurde, als sie nach „%1“ verschoben wurde, bevor das Programm endete, wird nicht von dort zurückgeholt, um umgewandelt zu werden: die Datei dort ist nicht mehr die notierte (eine andere Datei, oder seither geändert). Sie bleibt dort, wie sie ist.</translation>
    </message>
    <message>
        <source>%1 Nothing in it is taken, and every file that waits there keeps waiting, until it can be read whole again.</source>
        <translation>%1 Nichts darin wird übernommen, und jede Datei, die dort wartet, wartet weiter, bis er wieder vollständig gelesen werden kann.</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; is missing or was replaced (by a link or another folder): the hot folder stopped and touched nothing.</source>
        <translation>Der Ordner „%1“ fehlt oder wurde ersetzt (durch einen Link oder einen anderen Ordner): der überwachte Ordner wurde angehalten und hat nichts verändert.</translation>
    </message>
    <message>
        <source>No private temporary folder could be made.</source>
        <translation>Es konnte kein privater temporärer Ordner angelegt werden.</translation>
    </message>
    <message>
        <source>another file took its name in the input folder; that file stays there, to be taken on its own</source>
        <translation>eine andere Datei hat im Eingangsordner ihren Namen angenommen; jene Datei bleibt dort und wird für sich umgewandelt</translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; was moved or replaced meanwhile; nothing was put there</source>
        <translation>der Ordner „%1“ wurde inzwischen verschoben oder ersetzt; dort wurde nichts abgelegt</translation>
    </message>
    <message>
        <source>another file took the name of the copy&apos;s temporary file in &apos;%1&apos;; nothing was put there</source>
        <translation>eine andere Datei hat in „%1“ den Namen der temporären Datei der Kopie angenommen; dort wurde nichts abgelegt</translation>
    </message>
    <message>
        <source>another file took the name of the copy&apos;s temporary file in &apos;%1&apos; and now stands at &apos;%2&apos;; it is left as it is</source>
        <translation>eine andere Datei hat in „%1“ den Namen der temporären Datei der Kopie angenommen und steht jetzt unter „%2“; sie wurde so belassen</translation>
    </message>
    <message>
        <source>The file could not be read as an image.</source>
        <translation>Die Datei konnte nicht als Bild gelesen werden.</translation>
    </message>
    <message>
        <source>No free name for the result in the processed folder.</source>
        <translation>Kein freier Name für das Ergebnis im Ordner der verarbeiteten Dateien.</translation>
    </message>
    <message>
        <source>The result could not be created in the processed folder.</source>
        <translation>Das Ergebnis konnte im Ordner der verarbeiteten Dateien nicht angelegt werden.</translation>
    </message>
    <message>
        <source>The file could not be converted.</source>
        <translation>Die Datei konnte nicht umgewandelt werden.</translation>
    </message>
    <message>
        <source>The result could not be written.</source>
        <translation>Das Ergebnis konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The result could not be put in the processed folder.</source>
        <translation>Das Ergebnis konnte nicht in den Ordner der verarbeiteten Dateien gelegt werden.</translation>
    </message>
    <message>
        <source>exiftool is not on the PATH: the metadata of the source were not copied.</source>
        <translation>exiftool ist nicht im PATH: die Metadaten der Quelle wurden nicht kopiert.</translation>
    </message>
    <message>
        <source>The metadata of the source were not copied: it holds more than %1 MB beside its pixels (tags, profiles, previews), more than exiftool is handed.</source>
        <translation>Die Metadaten der Quelle wurden nicht kopiert: sie enthält neben ihren Pixeln mehr als %1 MB (Tags, Profile, Vorschauen), mehr als exiftool übergeben wird.</translation>
    </message>
    <message>
        <source>it needed more than the %1 MB of memory it may take</source>
        <translation>es brauchte mehr als die %1 MB Speicher, die es nehmen darf</translation>
    </message>
    <message>
        <source>it needed more than the %1 s of processor time it may take</source>
        <translation>es brauchte mehr als die %1 s Prozessorzeit, die es nehmen darf</translation>
    </message>
    <message>
        <source>Hot folders cannot write into the output profile &apos;%1&apos; (colour space %2): they write RGB, CMYK and multichannel outputs of 4 to 15 colours. Choose another output profile.</source>
        <translation>Überwachte Ordner können nicht in das Ausgabeprofil &apos;%1&apos; (Farbraum %2) schreiben: sie schreiben RGB, CMYK und Mehrkanal-Ausgaben mit 4 bis 15 Farben. Wählen Sie ein anderes Ausgabeprofil.</translation>
    </message>
    <message>
        <source>The metadata of the source were not copied: no private temporary folder.</source>
        <translation>Die Metadaten der Quelle wurden nicht kopiert: kein privater temporärer Ordner.</translation>
    </message>
    <message>
        <source>The metadata of the source were not copied: no memory for them.</source>
        <translation>Die Metadaten der Quelle wurden nicht kopiert: kein Speicher für sie.</translation>
    </message>
    <message>
        <source>Stopped while the metadata were copied.</source>
        <translation>Beim Kopieren der Metadaten angehalten.</translation>
    </message>
    <message>
        <source>it did not finish within %1 s</source>
        <translation>es wurde nicht innerhalb von %1 s fertig</translation>
    </message>
    <message>
        <source>it failed or could not be started</source>
        <translation>es ist fehlgeschlagen oder konnte nicht gestartet werden</translation>
    </message>
    <message>
        <source>it gave no file</source>
        <translation>es hat keine Datei geliefert</translation>
    </message>
    <message>
        <source>exiftool could not copy the metadata of the source: %1</source>
        <translation>exiftool konnte die Metadaten der Quelle nicht kopieren: %1</translation>
    </message>
    <message>
        <source>The image is too wide to convert (%1 pixels).</source>
        <translation>Das Bild ist zu breit für die Umwandlung (%1 Pixel).</translation>
    </message>
    <message>
        <source>Not enough memory to convert the image.</source>
        <translation>Nicht genug Speicher, um das Bild umzuwandeln.</translation>
    </message>
    <message>
        <source>Hot folders do not convert to spot-colour outputs.</source>
        <translation>Überwachte Ordner wandeln nicht in Ausgaben mit Sonderfarben um.</translation>
    </message>
    <message>
        <source>A profile of the conversion is missing or not readable.</source>
        <translation>Ein Profil der Umwandlung fehlt oder ist nicht lesbar.</translation>
    </message>
    <message>
        <source>The name of this file is not valid UTF-8: it stays in the input folder. Give it a name in UTF-8 to have it converted.</source>
        <translation>Der Name dieser Datei ist kein gültiges UTF-8: sie bleibt im Eingangsordner. Geben Sie ihr einen Namen in UTF-8, damit sie umgewandelt wird.</translation>
    </message>
    <message>
        <source>There is no room for the result in the processed folder &apos;%1&apos; (its disk is full, or the quota there used up): the file stays in the input folder until there is.</source>
        <translation>Im Ordner der verarbeiteten Dateien „%1“ ist kein Platz für das Ergebnis (sein Datenträger ist voll oder das Kontingent dort ausgeschöpft): die Datei bleibt im Eingangsordner, bis wieder Platz ist.</translation>
    </message>
    <message>
        <source>The image profile of the hot folder is missing or not readable.</source>
        <translation>Das Bildprofil des überwachten Ordners fehlt oder ist nicht lesbar.</translation>
    </message>
    <message>
        <source>The output profile of the hot folder is missing or not readable.</source>
        <translation>Das Ausgabeprofil des überwachten Ordners fehlt oder ist nicht lesbar.</translation>
    </message>
    <message>
        <source>The Lab profile is missing or not readable.</source>
        <translation>Das Lab-Profil fehlt oder ist nicht lesbar.</translation>
    </message>
    <message>
        <source>Its data stopped arriving for %1 s before the end of its image data: if it was still being copied, put it into the folder again once it is whole.</source>
        <translation>Ihre Daten kamen %1 s lang nicht weiter, bevor ihre Bilddaten zu Ende waren: Wurde sie noch kopiert, legen Sie sie erneut in den Ordner, sobald sie vollständig ist.</translation>
    </message>
    <message>
        <source>Its data file &apos;%1&apos; did not come within %2 s: put the header and its data file into the folder together.</source>
        <translation>Ihre Datendatei „%1“ kam nicht innerhalb von %2 s: Legen Sie die Kopfdatei und ihre Datendatei zusammen in den Ordner.</translation>
    </message>
    <message>
        <source>The file has no colour profile of its own, and the Preferences&apos; default profile for it: %1.</source>
        <translation>Die Datei hat kein eigenes Farbprofil, und das Standardprofil der Einstellungen dafür: %1.</translation>
    </message>
    <message>
        <source>The file has no colour profile of its own, and there is no default profile for grey images. Embed a grey profile in the file, or choose a grey image profile in a collection window, delete this hot folder and add its folder again from that window.</source>
        <translation>Die Datei hat kein eigenes Farbprofil, und es gibt kein Standardprofil für Graustufenbilder. Betten Sie ein Graustufenprofil in die Datei ein, oder wählen Sie ein Graustufen-Bildprofil in einem Sammlungsfenster, löschen Sie diesen überwachten Ordner und fügen Sie seinen Ordner aus diesem Fenster erneut hinzu.</translation>
    </message>
    <message numerus="yes">
        <source>The file has no colour profile of its own, and there is no default profile for images of %n channel(s). Embed a profile in the file, or choose an image profile for them in a collection window, delete this hot folder and add its folder again from that window.</source>
        <translation>
            <numerusform>Die Datei hat kein eigenes Farbprofil, und es gibt kein Standardprofil für Bilder mit %n Kanal. Betten Sie ein Profil in die Datei ein, oder wählen Sie ein Bildprofil für sie in einem Sammlungsfenster, löschen Sie diesen überwachten Ordner und fügen Sie seinen Ordner aus diesem Fenster erneut hinzu.</numerusform>
            <numerusform>Die Datei hat kein eigenes Farbprofil, und es gibt kein Standardprofil für Bilder mit %n Kanälen. Betten Sie ein Profil in die Datei ein, oder wählen Sie ein Bildprofil für sie in einem Sammlungsfenster, löschen Sie diesen überwachten Ordner und fügen Sie seinen Ordner aus diesem Fenster erneut hinzu.</numerusform>
        </translation>
    </message>
    <message>
        <source>The file could not be converted: %1.</source>
        <translation>Die Datei konnte nicht umgewandelt werden: %1.</translation>
    </message>
    <message>
        <source>The result could not be written: %1.</source>
        <translation>Das Ergebnis konnte nicht geschrieben werden: %1.</translation>
    </message>
    <message>
        <source>no data yet</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>noch keine Daten</translation>
    </message>
    <message>
        <source>its data file &apos;%1&apos; has not come</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>ihre Datendatei „%1“ ist noch nicht da</translation>
    </message>
    <message>
        <source>it is being filled in at its full size: it is taken once it has stayed unchanged for %1 s</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>sie wird in voller Größe nach und nach gefüllt: sie wird genommen, sobald sie %1 s lang unverändert blieb</translation>
    </message>
    <message>
        <source>no private copy of it could be made in the temporary folder &apos;%1&apos; (%2): where no watch answers, a file is converted only from such a copy, never read from its folder again</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>im temporären Ordner „%1“ konnte keine private Kopie von ihr angelegt werden (%2): wo keine Überwachung antwortet, wird eine Datei nur aus einer solchen Kopie umgewandelt, nie erneut aus ihrem Ordner gelesen</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; is reached through &apos;%2&apos;, a link that another user put in a folder that everyone may write to; it is not followed.</source>
        <translation>Der Ordner „%1“ wird über „%2“ erreicht, einen Link, den ein anderer Benutzer in einen Ordner gelegt hat, in den alle schreiben dürfen; ihm wird nicht gefolgt.</translation>
    </message>
    <message>
        <source>The file is a picture, not a camera raw; this hot folder converts camera raws through a camera profile: add a hot folder set up for pictures for it.</source>
        <translation>Die Datei ist ein Bild, keine Kamera-Rohdatei; dieser Hotfolder wandelt Kamera-Rohdateien über ein Kameraprofil um: legen Sie für sie einen Hotfolder an, der für Bilder eingerichtet ist.</translation>
    </message>
    <message>
        <source>The file is a picture, not a camera raw; this hot folder converts camera raws, each through its camera&apos;s standard matrix: add a hot folder set up for pictures for it.</source>
        <translation>Die Datei ist ein Bild, keine Kamera-Rohdatei; dieser Hotfolder wandelt Kamera-Rohdateien um, jede über die Standardmatrix ihrer Kamera: legen Sie für sie einen Hotfolder an, der für Bilder eingerichtet ist.</translation>
    </message>
    <message>
        <source>The file is a camera raw; this hot folder converts pictures: add a hot folder set up with a camera profile for raws.</source>
        <translation>Die Datei ist eine Kamera-Rohdatei; dieser Hotfolder wandelt Bilder um: legen Sie für Rohdateien einen Hotfolder mit einem Kameraprofil an.</translation>
    </message>
    <message>
        <source>The file&apos;s own profile cannot be used: %1.</source>
        <translation>Das eigene Profil der Datei kann nicht verwendet werden: %1.</translation>
    </message>
    <message>
        <source>No camera profile was chosen for this hot folder, and the colour matrix of the raw&apos;s camera (%1) is not known: choose a camera profile in a collection window, delete this hot folder and add its folder again from that window.</source>
        <translation>Für diesen Hotfolder wurde kein Kameraprofil gewählt, und die Farbmatrix der Kamera der Rohdatei (%1) ist nicht bekannt: wählen Sie in einem Sammlungsfenster ein Kameraprofil, löschen Sie diesen Hotfolder und fügen Sie seinen Ordner aus diesem Fenster wieder hinzu.</translation>
    </message>
    <message>
        <source>unnamed</source>
        <comment>A camera without a name</comment>
        <translation>ohne Namen</translation>
    </message>
    <message numerus="yes">
        <source>The hot folder&apos;s image profile &apos;%1&apos; does not read this file&apos;s pixels (%n channel(s) of another colour space): add a hot folder made from a collection of such files for it.</source>
        <translation>
            <numerusform>Das Bildprofil &apos;%1&apos; des Hotfolders liest die Pixel dieser Datei nicht (%n Kanal eines anderen Farbraums): legen Sie für sie einen Hotfolder aus einer Sammlung solcher Dateien an.</numerusform>
            <numerusform>Das Bildprofil &apos;%1&apos; des Hotfolders liest die Pixel dieser Datei nicht (%n Kanäle eines anderen Farbraums): legen Sie für sie einen Hotfolder aus einer Sammlung solcher Dateien an.</numerusform>
        </translation>
    </message>
    <message>
        <source>The image profile of the hot folder cannot be used: %1.</source>
        <translation>Das Bildprofil des überwachten Ordners kann nicht verwendet werden: %1.</translation>
    </message>
    <message>
        <source>The output profile of the hot folder cannot be used: %1.</source>
        <translation>Das Ausgabeprofil des überwachten Ordners kann nicht verwendet werden: %1.</translation>
    </message>
    <message>
        <source>Its data file &apos;%1&apos; is not a regular file (a link, a pipe, a device or a folder): a hot folder takes only regular files.</source>
        <translation>Ihre Datendatei „%1“ ist keine gewöhnliche Datei (ein Link, eine Pipe, ein Gerät oder ein Ordner): Ein überwachter Ordner nimmt nur gewöhnliche Dateien.</translation>
    </message>
    <message>
        <source>its data file &apos;%1&apos; became shorter while it was read</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>ihre Datendatei „%1“ wurde kürzer, während sie gelesen wurde</translation>
    </message>
    <message>
        <source>it changed while it was converted</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>sie wurde geändert, während sie umgewandelt wurde</translation>
    </message>
    <message>
        <source>its data file &apos;%1&apos; holds %2 of the %3 bytes its header needs</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation>ihre Datendatei „%1“ enthält %2 der %3 Bytes, die ihre Kopfdatei verlangt</translation>
    </message>
    <message>
        <source>Its data file &apos;%1&apos; stopped growing for %2 s at %3 bytes, short of the %4 bytes its header needs: if it was still being copied, put the header and its data file into the folder again once it is whole.</source>
        <translation>Ihre Datendatei „%1“ wuchs %2 s lang nicht weiter, bei %3 Bytes, weniger als die %4 Bytes, die ihre Kopfdatei verlangt: Wurde sie noch kopiert, legen Sie die Kopfdatei und ihre Datendatei erneut in den Ordner, sobald sie vollständig ist.</translation>
    </message>
    <message>
        <source>The file changed while it was converted: it is taken again once it has settled.</source>
        <translation>Die Datei wurde geändert, während sie umgewandelt wurde: Sie wird erneut genommen, sobald sie sich nicht mehr ändert.</translation>
    </message>
    <message>
        <source>A hyperspectral data file without its header: &apos;%1&apos; is not in the folder. Put the header and its data file into the folder together.</source>
        <translation>Eine hyperspektrale Datendatei ohne ihre Kopfdatei: „%1“ liegt nicht im Ordner. Legen Sie die Kopfdatei und ihre Datendatei zusammen in den Ordner.</translation>
    </message>
    <message>
        <source>it is no regular file</source>
        <translation>sie ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it was changed since it was converted</source>
        <translation>sie wurde geändert, seit sie umgewandelt wurde</translation>
    </message>
    <message>
        <source>The program ended after the file&apos;s data file &apos;%1&apos; went to &apos;%2&apos; and before the file followed it; the file could not follow it now (%3), nor could its data file come back beside it (%4): it is at &apos;%5&apos;.</source>
        <translation>Das Programm endete, nachdem die Datendatei „%1“ der Datei nach „%2“ gegangen war und bevor die Datei ihr folgte; die Datei konnte ihr jetzt nicht folgen (%3), und ihre Datendatei konnte nicht neben sie zurückkommen (%4): sie liegt unter „%5“.</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ImageFileDialog</name>
    <message>
        <source>Image files</source>
        <comment>File dialog filter</comment>
        <translation>Bilddateien</translation>
    </message>
    <message>
        <source>All files</source>
        <comment>File dialog filter</comment>
        <translation>Alle Dateien</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ImageKindNames</name>
    <message>
        <source>it is %1; this collection holds %2; to view it, open it in a new collection (Collection &gt; New)</source>
        <comment>Reason a file could not be opened; %1 is what the file is, %2 what the collection holds</comment>
        <translation>sie ist %1; diese Sammlung enthält %2; um sie anzusehen, öffnen Sie sie in einer neuen Sammlung (Sammlung &gt; Neu)</translation>
    </message>
    <message>
        <source>a camera raw file of one channel</source>
        <comment>What a refused file is</comment>
        <translation>eine einkanalige Kamera-Rohdatei</translation>
    </message>
    <message>
        <source>a camera raw file, read through a camera profile</source>
        <comment>What a refused file is</comment>
        <translation>eine Kamera-Rohdatei, die über ein Kameraprofil gelesen wird</translation>
    </message>
    <message>
        <source>a greyscale image</source>
        <comment>What a refused file is</comment>
        <translation>ein Graustufenbild</translation>
    </message>
    <message>
        <source>an RGB image</source>
        <comment>What a refused file is</comment>
        <translation>ein RGB-Bild</translation>
    </message>
    <message>
        <source>a CMYK image</source>
        <comment>What a refused file is</comment>
        <translation>ein CMYK-Bild</translation>
    </message>
    <message>
        <source>a Lab image</source>
        <comment>What a refused file is</comment>
        <translation>ein Lab-Bild</translation>
    </message>
    <message>
        <source>camera raw files of one channel</source>
        <comment>What a collection holds</comment>
        <translation>einkanalige Kamera-Rohdateien</translation>
    </message>
    <message>
        <source>camera raw files, read through a camera profile</source>
        <comment>What a collection holds</comment>
        <translation>Kamera-Rohdateien, die über ein Kameraprofil gelesen werden</translation>
    </message>
    <message>
        <source>greyscale images</source>
        <comment>What a collection holds</comment>
        <translation>Graustufenbilder</translation>
    </message>
    <message>
        <source>RGB images</source>
        <comment>What a collection holds</comment>
        <translation>RGB-Bilder</translation>
    </message>
    <message>
        <source>CMYK images</source>
        <comment>What a collection holds</comment>
        <translation>CMYK-Bilder</translation>
    </message>
    <message>
        <source>Lab images</source>
        <comment>What a collection holds</comment>
        <translation>Lab-Bilder</translation>
    </message>
    <message numerus="yes">
        <source>it holds %n channels in no colour space that a collection can show</source>
        <comment>Reason a file could not be opened</comment>
        <translation>
            <numerusform>sie hat %n Kanal in keinem Farbraum, den eine Sammlung zeigen kann</numerusform>
            <numerusform>sie hat %n Kanäle in keinem Farbraum, den eine Sammlung zeigen kann</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>a spectral image of %n bands</source>
        <comment>What a refused file is</comment>
        <translation>
            <numerusform>ein Spektralbild mit %n Band</numerusform>
            <numerusform>ein Spektralbild mit %n Bändern</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>an image of %n colour channels</source>
        <comment>What a refused file is</comment>
        <translation>
            <numerusform>ein Bild mit %n Farbkanal</numerusform>
            <numerusform>ein Bild mit %n Farbkanälen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>spectral images of %n bands</source>
        <comment>What a collection holds</comment>
        <translation>
            <numerusform>Spektralbilder mit %n Band</numerusform>
            <numerusform>Spektralbilder mit %n Bändern</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>images of %n colour channels</source>
        <comment>What a collection holds</comment>
        <translation>
            <numerusform>Bilder mit %n Farbkanal</numerusform>
            <numerusform>Bilder mit %n Farbkanälen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>a PDF document of %n separations</source>
        <comment>What a refused file is</comment>
        <translation>
            <numerusform>ein PDF-Dokument mit %n Auszug</numerusform>
            <numerusform>ein PDF-Dokument mit %n Auszügen</numerusform>
        </translation>
    </message>
    <message>
        <source>a measurement chart of grey values</source>
        <comment>What a refused file is</comment>
        <translation>eine Messtafel mit Grauwerten</translation>
    </message>
    <message>
        <source>a measurement chart of RGB values</source>
        <comment>What a refused file is</comment>
        <translation>eine Messtafel mit RGB-Werten</translation>
    </message>
    <message>
        <source>a measurement chart of CMYK values</source>
        <comment>What a refused file is</comment>
        <translation>eine Messtafel mit CMYK-Werten</translation>
    </message>
    <message>
        <source>a measurement chart of Lab values, drawn from its measured columns (Lab or XYZ), not from device values beside them</source>
        <comment>What a refused file is</comment>
        <translation>eine Messtafel mit Lab-Werten, gezeichnet aus ihren Messwert-Spalten (Lab oder XYZ), nicht aus Gerätewerten daneben</translation>
    </message>
    <message numerus="yes">
        <source>a measurement chart of spectra in %n bands, drawn from its spectral columns, not from device values beside them</source>
        <comment>What a refused file is</comment>
        <translation>
            <numerusform>eine Messtafel mit Spektren in %n Band, gezeichnet aus ihren Spektral-Spalten, nicht aus Gerätewerten daneben</numerusform>
            <numerusform>eine Messtafel mit Spektren in %n Bändern, gezeichnet aus ihren Spektral-Spalten, nicht aus Gerätewerten daneben</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>a measurement chart of %n colour channels</source>
        <comment>What a refused file is</comment>
        <translation>
            <numerusform>eine Messtafel mit %n Farbkanal</numerusform>
            <numerusform>eine Messtafel mit %n Farbkanälen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>PDF documents of %n separations</source>
        <comment>What a collection holds</comment>
        <translation>
            <numerusform>PDF-Dokumente mit %n Auszug</numerusform>
            <numerusform>PDF-Dokumente mit %n Auszügen</numerusform>
        </translation>
    </message>
    <message>
        <source>measurement charts of grey values</source>
        <comment>What a collection holds</comment>
        <translation>Messtafeln mit Grauwerten</translation>
    </message>
    <message>
        <source>measurement charts of RGB values</source>
        <comment>What a collection holds</comment>
        <translation>Messtafeln mit RGB-Werten</translation>
    </message>
    <message>
        <source>measurement charts of CMYK values</source>
        <comment>What a collection holds</comment>
        <translation>Messtafeln mit CMYK-Werten</translation>
    </message>
    <message>
        <source>measurement charts of Lab values</source>
        <comment>What a collection holds</comment>
        <translation>Messtafeln mit Lab-Werten</translation>
    </message>
    <message numerus="yes">
        <source>measurement charts of spectra in %n bands</source>
        <comment>What a collection holds</comment>
        <translation>
            <numerusform>Messtafeln mit Spektren in %n Band</numerusform>
            <numerusform>Messtafeln mit Spektren in %n Bändern</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>measurement charts of %n colour channels</source>
        <comment>What a collection holds</comment>
        <translation>
            <numerusform>Messtafeln mit %n Farbkanal</numerusform>
            <numerusform>Messtafeln mit %n Farbkanälen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ImageMatcher</name>
    <message>
        <source>%1: %2.</source>
        <comment>A file that could not be opened: its name and the reason</comment>
        <translation>%1: %2.</translation>
    </message>
    <message>
        <source>Cannot open image %1:
%2.</source>
        <comment>Error message dialog text</comment>
        <translation>Das Bild %1 kann nicht geöffnet werden:
%2.</translation>
    </message>
    <message numerus="yes">
        <source>Cannot open %n image files:</source>
        <comment>Error message dialog text</comment>
        <translation>
            <numerusform>%n Bilddatei kann nicht geöffnet werden:</numerusform>
            <numerusform>%n Bilddateien können nicht geöffnet werden:</numerusform>
        </translation>
    </message>
    <message>
        <source>Error</source>
        <comment>Error message dialog title</comment>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <comment>Reason a file could not be opened</comment>
        <translation>die Datei existiert nicht</translation>
    </message>
    <message>
        <source>Infos</source>
        <comment>Window title</comment>
        <translation>Infos</translation>
    </message>
    <message>
        <source>Choose image file to save</source>
        <translation>Bilddatei zum Speichern wählen</translation>
    </message>
    <message>
        <source>Image files (*.tif *.tiff)</source>
        <translation>Bilddateien (*.tif *.tiff)</translation>
    </message>
    <message>
        <source>Cannot overwrite source image file!</source>
        <comment>Error message dialog text</comment>
        <translation>Die Quellbilddatei kann nicht überschrieben werden!</translation>
    </message>
    <message>
        <source>There is no image to export.</source>
        <comment>Error message dialog text</comment>
        <translation>Es gibt kein Bild zum Exportieren.</translation>
    </message>
    <message>
        <source>An export of this image is still running.</source>
        <comment>Error message dialog text</comment>
        <translation>Ein Export dieses Bildes läuft noch.</translation>
    </message>
    <message>
        <source>No application Quorvel Pellam - specify it in Preferences dialog, please!</source>
        <comment>Error message dialog text</comment>
        <translation>Kein Programm Quorvel Pellam – bitte in den Einstellungen angeben!</translation>
    </message>
    <message>
        <source>Cannot start application - correct it in Preferences dialog, please!</source>
        <comment>Error message dialog text</comment>
        <translation>Das Programm kann nicht gestartet werden – bitte in den Einstellungen korrigieren!</translation>
    </message>
    <message>
        <source>Choose image file to open</source>
        <translation>Zu öffnende Bilddatei wählen</translation>
    </message>
    <message>
        <source>Image File:</source>
        <translation>Bilddatei:</translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation>Wählen...</translation>
    </message>
    <message>
        <source>Profile:</source>
        <translation>Profil:</translation>
    </message>
    <message>
        <source>&lt;none&gt;</source>
        <translation>&lt;keins&gt;</translation>
    </message>
    <message>
        <source>5000 K</source>
        <translation>5000 K</translation>
    </message>
    <message>
        <source>Illuminant</source>
        <translation>Lichtart</translation>
    </message>
    <message>
        <source>Create Profile</source>
        <translation>Profil erstellen</translation>
    </message>
    <message>
        <source>Full</source>
        <translation>Ganz</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100 %</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>Exportieren...</translation>
    </message>
    <message>
        <source>Illuminant:</source>
        <translation>Lichtart:</translation>
    </message>
    <message>
        <source>&lt;none&gt;</source>
        <comment>missing embedded profile</comment>
        <translation>&lt;keins&gt;</translation>
    </message>
    <message>
        <source>&lt;not used: %1&gt;</source>
        <comment>refused embedded profile</comment>
        <translation>&lt;nicht verwendet: %1&gt;</translation>
    </message>
    <message>
        <source>&lt;none: %1&gt;</source>
        <comment>missing embedded profile; %1 says why</comment>
        <translation>&lt;keins: %1&gt;</translation>
    </message>
    <message>
        <source>&lt;not used: %1&gt;</source>
        <comment>refused light file</comment>
        <translation>&lt;nicht verwendet: %1&gt;</translation>
    </message>
    <message>
        <source>Exported to %1</source>
        <comment>Where the export was written</comment>
        <translation>Exportiert nach %1</translation>
    </message>
    <message>
        <source>Export cancelled; %1 was not written.</source>
        <comment>Export end</comment>
        <translation>Export abgebrochen; %1 wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>Export failed; %1 was not written.</source>
        <comment>Export end</comment>
        <translation>Export fehlgeschlagen; %1 wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>The file will hold 16-bit CIELab without a colour profile: the output profile is not active. Tick &quot;is active&quot; beside the output profile in the collection window to export into it.</source>
        <translation>Die Datei wird 16-Bit-CIELab ohne Farbprofil enthalten: das Ausgabeprofil ist nicht aktiv. Kreuzen Sie &quot;ist aktiv&quot; neben dem Ausgabeprofil im Sammlungsfenster an, um in dieses zu exportieren.</translation>
    </message>
    <message>
        <source>Exporting to %1 ...</source>
        <comment>Export running</comment>
        <translation>Exportiere nach %1 ...</translation>
    </message>
    <message numerus="yes">
        <source>... and %n more, listed in the details.</source>
        <comment>Error message dialog text: the files that failed beyond those listed</comment>
        <translation>
            <numerusform>... und %n weitere, in den Details aufgeführt.</numerusform>
            <numerusform>... und %n weitere, in den Details aufgeführt.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ImageProfileDialog</name>
    <message>
        <source>Choose Image Profile</source>
        <translation>Bildprofil wählen</translation>
    </message>
    <message>
        <source>1.: Choose Profile Type</source>
        <translation>1.: Profiltyp wählen</translation>
    </message>
    <message>
        <source>Embedded / Default</source>
        <translation>Eingebettet / Standard</translation>
    </message>
    <message>
        <source>Camera DCP</source>
        <translation>Kamera-DCP</translation>
    </message>
    <message>
        <source>Monochrome Camera DCP</source>
        <translation>Monochrom-Kamera-DCP</translation>
    </message>
    <message>
        <source>Camera-/Scanner-ICC</source>
        <translation>Kamera-/Scanner-ICC</translation>
    </message>
    <message>
        <source>RGB Color Space</source>
        <translation>RGB-Farbraum</translation>
    </message>
    <message>
        <source>CMYK</source>
        <translation>CMYK</translation>
    </message>
    <message>
        <source>Multi Channel</source>
        <translation>Mehrkanal</translation>
    </message>
    <message>
        <source>Spectral</source>
        <translation>Spektral</translation>
    </message>
    <message>
        <source>L*a*b* Color Space</source>
        <translation>L*a*b*-Farbraum</translation>
    </message>
    <message>
        <source>2.: Choose Profile</source>
        <translation>2.: Profil wählen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Show Quorvel profiles, only</source>
        <translation>Nur Quorvel-Profile zeigen</translation>
    </message>
    <message>
        <source>Priv.Dat.</source>
        <translation>Priv.Dat.</translation>
    </message>
    <message>
        <source>3.: Choose Color Temperature</source>
        <translation>3.: Farbtemperatur wählen</translation>
    </message>
    <message>
        <source>5000 K</source>
        <translation>5000 K</translation>
    </message>
    <message>
        <source>2.: Choose Illuminant</source>
        <translation>2.: Lichtart wählen</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ImageViewer</name>
    <message>
        <source>Choose an Image, please!</source>
        <comment>Placeholder for image in viewer</comment>
        <translation>Bitte wählen Sie ein Bild!</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_LoadImageWorker</name>
    <message>
        <source>the chart description cannot be read: %1</source>
        <comment>Reason a file could not be opened</comment>
        <translation>die Beschreibung der Testtafel kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>the file is larger than a chart description can be (%1 MB)</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>die Datei ist größer, als eine Beschreibung einer Testtafel sein kann (%1 MB)</translation>
    </message>
    <message>
        <source>there is not enough memory to read the file</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>es ist nicht genug Speicher vorhanden, um die Datei zu lesen</translation>
    </message>
    <message>
        <source>it holds more than %1 records</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>sie enthält mehr als %1 Datensätze</translation>
    </message>
    <message>
        <source>it holds no spectrum with its wavelengths: it is no chart description</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>sie enthält kein Spektrum mit seinen Wellenlängen: sie ist keine Beschreibung einer Testtafel</translation>
    </message>
    <message>
        <source>a record&apos;s wavelengths run beyond what a spectrum can hold</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>die Wellenlängen eines Datensatzes reichen über das hinaus, was ein Spektrum fassen kann</translation>
    </message>
    <message>
        <source>record %1</source>
        <comment>A record of a chart description, by its number</comment>
        <translation>Datensatz %1</translation>
    </message>
    <message>
        <source>record %1 (%2)</source>
        <comment>A record of a chart description, by its number and name</comment>
        <translation>Datensatz %1 (%2)</translation>
    </message>
    <message>
        <source>%1 holds %2 values where its REFLPOINTS gives %3</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>%1 enthält %2 Werte, wo sein REFLPOINTS %3 angibt</translation>
    </message>
    <message>
        <source>%1 holds &quot;%2&quot; as its value %3, which is no number</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>%1 enthält als Wert %3 „%2“, was keine Zahl ist</translation>
    </message>
    <message>
        <source>%1: its wavelengths run beyond what a spectrum can hold</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>%1: seine Wellenlängen reichen über das hinaus, was ein Spektrum fassen kann</translation>
    </message>
    <message>
        <source>%1 has %2 points (its REFLPOINTS), more than the %3 a record can have</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>%1 hat %2 Punkte (sein REFLPOINTS), mehr als die %3, die ein Datensatz haben kann</translation>
    </message>
    <message>
        <source>%1 comes before its %2, so its wavelengths are unknown</source>
        <comment>Reason a chart description could not be read; %2 names the missing keys (REFLPOINTS, REFLLOW, REFLINTERVAL)</comment>
        <translation>%1 steht vor seinem %2, daher sind seine Wellenlängen unbekannt</translation>
    </message>
    <message>
        <source>its %1 on line %2 is &quot;%3&quot;, which is no whole number from 1 up</source>
        <comment>Reason a chart description could not be read; %1 is a key such as STD_REFLINTERVAL</comment>
        <translation>ihr %1 in Zeile %2 ist „%3“, was keine ganze Zahl ab 1 ist</translation>
    </message>
    <message>
        <source>its measurements cannot be written into %1</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>ihre Messwerte können nicht in %1 geschrieben werden</translation>
    </message>
    <message>
        <source>Picture clips reflectance in %1 of %2 patches: %3; furthest %4, %5 % at %6 nm</source>
        <comment>A chart&apos;s patches whose reflectance lies beyond what its picture holds</comment>
        <translation>Bild beschneidet Remission in %1 von %2 Feldern: %3; am weitesten %4, %5 % bei %6 nm</translation>
    </message>
    <message>
        <source>Spectral values read as percent (some lie above 2)</source>
        <comment>How a chart&apos;s spectral values were taken where its file does not say</comment>
        <translation>Spektralwerte als Prozent gelesen (einige liegen über 2)</translation>
    </message>
    <message>
        <source>Spectral values read as fractions of 1 (none lies above 2)</source>
        <comment>How a chart&apos;s spectral values were taken where its file does not say</comment>
        <translation>Spektralwerte als Anteile von 1 gelesen (keiner liegt über 2)</translation>
    </message>
    <message>
        <source>Picture clips Lab in %1 of %2 patches: %3; furthest %4, %5 %6</source>
        <comment>A chart&apos;s patches whose Lab lies beyond what its picture holds</comment>
        <translation>Bild beschneidet Lab in %1 von %2 Feldern: %3; am weitesten %4, %5 %6</translation>
    </message>
    <message>
        <source>no chart picture could be made of the measurement file</source>
        <comment>Reason a file could not be opened</comment>
        <translation>aus der Messdatei konnte kein Bild der Testtafel erzeugt werden</translation>
    </message>
    <message>
        <source>the chart picture cannot be written into %1</source>
        <comment>Reason a file could not be opened</comment>
        <translation>das Bild der Testtafel kann nicht in %1 geschrieben werden</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <comment>Reason a file could not be opened</comment>
        <translation>die Datei konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>the measurement file cannot be read: %1</source>
        <comment>Reason a file could not be opened</comment>
        <translation>die Messdatei kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>%1 has a single point (its REFLPOINTS), which is no spectrum</source>
        <comment>Reason a chart description could not be read</comment>
        <translation>%1 hat einen einzigen Punkt (sein REFLPOINTS), das ist kein Spektrum</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>Reason a chart description could not be read: a record, then why its wavelengths cannot be read</comment>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>its %1 on line %2 is &quot;%3&quot;, a whole number outside 1 to %4</source>
        <comment>Reason a chart description could not be read; %1 is a key such as STD_REFLINTERVAL</comment>
        <translation>ihr %1 in Zeile %2 ist „%3“, eine ganze Zahl außerhalb von 1 bis %4</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_MonitorProfileDialog</name>
    <message>
        <source>Monitor Profile</source>
        <translation>Monitorprofil</translation>
    </message>
    <message>
        <source>Choose Rendering Intent</source>
        <translation>Rendering-Intent wählen</translation>
    </message>
    <message>
        <source>Monitor Profile is empty</source>
        <translation>Monitorprofil ist leer</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_OutputProfileDialog</name>
    <message>
        <source>Choose Output Profile</source>
        <translation>Ausgabeprofil wählen</translation>
    </message>
    <message>
        <source>1.: Choose Profile Type</source>
        <translation>1.: Profiltyp wählen</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>RGB Printer</source>
        <translation>RGB-Drucker</translation>
    </message>
    <message>
        <source>CMYK Printer</source>
        <translation>CMYK-Drucker</translation>
    </message>
    <message>
        <source>MultiChannel Printer</source>
        <translation>Mehrkanal-Drucker</translation>
    </message>
    <message>
        <source>CMYK/MultiChannel + Spots</source>
        <translation>CMYK/Mehrkanal + Sonderfarben</translation>
    </message>
    <message>
        <source>Spots only</source>
        <translation>Nur Sonderfarben</translation>
    </message>
    <message>
        <source>2a.: Choose Profile</source>
        <translation>2a.: Profil wählen</translation>
    </message>
    <message>
        <source>Show Quorvel profiles, only</source>
        <translation>Nur Quorvel-Profile zeigen</translation>
    </message>
    <message>
        <source>2b.: Choose Rendering Intent</source>
        <translation>2b.: Rendering-Intent wählen</translation>
    </message>
    <message>
        <source>2c.: Choose Spot List</source>
        <translation>2c.: Sonderfarbenliste wählen</translation>
    </message>
    <message>
        <source>&lt;none&gt;</source>
        <translation>&lt;keine&gt;</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>2d.: Choose Spots for Color Channels</source>
        <translation>2d.: Sonderfarben für die Farbkanäle wählen</translation>
    </message>
    <message>
        <source>C:</source>
        <translation>C:</translation>
    </message>
    <message>
        <source>M:</source>
        <translation>M:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>K:</source>
        <translation>K:</translation>
    </message>
    <message>
        <source>5:</source>
        <translation>5:</translation>
    </message>
    <message>
        <source>6:</source>
        <translation>6:</translation>
    </message>
    <message>
        <source>7:</source>
        <translation>7:</translation>
    </message>
    <message>
        <source>8:</source>
        <translation>8:</translation>
    </message>
    <message>
        <source>9:</source>
        <translation>9:</translation>
    </message>
    <message>
        <source>10:</source>
        <translation>10:</translation>
    </message>
    <message>
        <source>11:</source>
        <translation>11:</translation>
    </message>
    <message>
        <source>12:</source>
        <translation>12:</translation>
    </message>
    <message>
        <source>13:</source>
        <translation>13:</translation>
    </message>
    <message>
        <source>14:</source>
        <translation>14:</translation>
    </message>
    <message>
        <source>15:</source>
        <translation>15:</translation>
    </message>
    <message>
        <source>16:</source>
        <translation>16:</translation>
    </message>
    <message>
        <source>2e.: Choose Spot&apos;s Opacity</source>
        <translation>2e.: Deckkraft der Sonderfarben wählen</translation>
    </message>
    <message>
        <source>Spot 1:</source>
        <translation>Farbe 1:</translation>
    </message>
    <message>
        <source>Reset to:</source>
        <translation>Zurück auf:</translation>
    </message>
    <message>
        <source>orig</source>
        <translation>orig.</translation>
    </message>
    <message>
        <source>Spot 2:</source>
        <translation>Farbe 2:</translation>
    </message>
    <message>
        <source>Spot 3:</source>
        <translation>Farbe 3:</translation>
    </message>
    <message>
        <source>Spot 4:</source>
        <translation>Farbe 4:</translation>
    </message>
    <message>
        <source>Spot 5:</source>
        <translation>Farbe 5:</translation>
    </message>
    <message>
        <source>Spot 6:</source>
        <translation>Farbe 6:</translation>
    </message>
    <message>
        <source>Spot 7:</source>
        <translation>Farbe 7:</translation>
    </message>
    <message>
        <source>Spot 8:</source>
        <translation>Farbe 8:</translation>
    </message>
    <message>
        <source>Spot 9:</source>
        <translation>Farbe 9:</translation>
    </message>
    <message>
        <source>Spot 10:</source>
        <translation>Farbe 10:</translation>
    </message>
    <message>
        <source>Spot 11:</source>
        <translation>Farbe 11:</translation>
    </message>
    <message>
        <source>Spot 12:</source>
        <translation>Farbe 12:</translation>
    </message>
    <message>
        <source>Spot 13:</source>
        <translation>Farbe 13:</translation>
    </message>
    <message>
        <source>Spot 14:</source>
        <translation>Farbe 14:</translation>
    </message>
    <message>
        <source>Spot 15:</source>
        <translation>Farbe 15:</translation>
    </message>
    <message>
        <source>Spot 16:</source>
        <translation>Farbe 16:</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>%1: no spot list could be read. Spot colours need one: put a spot list file into %2 and choose it with &quot;...&quot;.</source>
        <translation>%1: keine Sonderfarbenliste lesbar. Sonderfarben brauchen eine: legen Sie eine Sonderfarbenlisten-Datei in %2 und wählen Sie sie mit &quot;...&quot;.</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_PreferencesDialog</name>
    <message>
        <source>Preferences Dialog</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Show Quorvel profiles, only</source>
        <translation>Nur Quorvel-Profile zeigen</translation>
    </message>
    <message>
        <source>Quorvel Pellam:</source>
        <translation>Quorvel Pellam:</translation>
    </message>
    <message>
        <source>&lt;unspecified&gt;</source>
        <translation>&lt;nicht festgelegt&gt;</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Spot List:</source>
        <translation>Sonderfarbenliste:</translation>
    </message>
    <message>
        <source>Default DCP:</source>
        <translation>Standard-DCP:</translation>
    </message>
    <message>
        <source>Default RGB:</source>
        <translation>Standard-RGB:</translation>
    </message>
    <message>
        <source>Default CMYK:</source>
        <translation>Standard-CMYK:</translation>
    </message>
    <message>
        <source>Default MultiCh:</source>
        <translation>Standard-Mehrkanal:</translation>
    </message>
    <message>
        <source>Gamut Warning:</source>
        <translation>Farbumfang-Warnung:</translation>
    </message>
    <message>
        <source>Picker Area:</source>
        <translation>Messbereich:</translation>
    </message>
    <message>
        <source>Raw Cache:</source>
        <translation>Raw-Cache:</translation>
    </message>
    <message>
        <source>Cleanup Oldest (now %1 MByte used)</source>
        <translation>Älteste entfernen (derzeit %1 MByte belegt)</translation>
    </message>
    <message>
        <source>Clear ALL Conversions</source>
        <translation>ALLE Umwandlungen löschen</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>English</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>German</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japanisch</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russisch</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chinesisch</translation>
    </message>
    <message>
        <source>&lt;unspecified&gt;</source>
        <comment>Path to Quorvel Pellam application</comment>
        <translation>&lt;nicht festgelegt&gt;</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Choose application Quorvel Pellam</source>
        <translation>Programm Quorvel Pellam wählen</translation>
    </message>
    <message>
        <source>Applications (*)</source>
        <comment>File dialog filter</comment>
        <translation>Programme (*)</translation>
    </message>
    <message>
        <source>Choose Gamut Warning Color</source>
        <translation>Farbe der Farbumfang-Warnung wählen</translation>
    </message>
    <message>
        <source>Clear Raw Conversion Cache</source>
        <translation>Cache der Raw-Umwandlungen leeren</translation>
    </message>
    <message>
        <source>Do you want to remove ALL cached raw conversions?</source>
        <translation>Möchten Sie ALLE zwischengespeicherten Raw-Umwandlungen entfernen?</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ProfileInUse</name>
    <message>
        <source>%1 (assumed: the file names no colour space)</source>
        <comment>A profile in use; %1 is its name</comment>
        <translation>%1 (angenommen: die Datei nennt keinen Farbraum)</translation>
    </message>
    <message>
        <source>no default profile for grey images</source>
        <translation>kein Standardprofil für Graustufenbilder</translation>
    </message>
    <message numerus="yes">
        <source>no default profile for images of %n channel(s)</source>
        <translation>
            <numerusform>kein Standardprofil für Bilder mit %n Kanal</numerusform>
            <numerusform>kein Standardprofil für Bilder mit %n Kanälen</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 (the collection&apos;s image profile, in place of the file&apos;s own)</source>
        <comment>A profile in use; %1 is its name</comment>
        <translation>%1 (das Bildprofil der Sammlung, anstelle des eigenen der Datei)</translation>
    </message>
    <message>
        <source>Made for %1, used for a %2 raw</source>
        <comment>A camera profile in use; %1 and %2 are cameras</comment>
        <translation>Erstellt für %1, verwendet für eine Rohdatei der %2</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ProfilePrivateDataDialog</name>
    <message>
        <source>Profile Private Data</source>
        <translation>Private Profildaten</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save &apos;%1&apos; tag into Text File</source>
        <translation>Tag „%1“ in eine Textdatei speichern</translation>
    </message>
    <message>
        <source>Cannot save the &apos;%1&apos; tag to &apos;%2&apos;: %3</source>
        <translation>Das Tag „%1“ kann nicht unter „%2“ gespeichert werden: %3</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ProfileViewWindow</name>
    <message>
        <source>Profiles</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>100 %</source>
        <translation>100 %</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Mapped</source>
        <translation>Umgerechnet</translation>
    </message>
    <message>
        <source>hidden</source>
        <translation>verborgen</translation>
    </message>
    <message>
        <source>Image Profile</source>
        <translation>Bildprofil</translation>
    </message>
    <message>
        <source>flat</source>
        <translation>flächig</translation>
    </message>
    <message>
        <source>transparent</source>
        <translation>transparent</translation>
    </message>
    <message>
        <source>wireframe</source>
        <translation>Drahtgitter</translation>
    </message>
    <message>
        <source>Working Space</source>
        <translation>Arbeitsfarbraum</translation>
    </message>
    <message>
        <source>Output Profile</source>
        <translation>Ausgabeprofil</translation>
    </message>
    <message>
        <source>Monitor Profile</source>
        <translation>Monitorprofil</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ProgramLog</name>
    <message>
        <source>no place for it is known</source>
        <comment>Why the program keeps no log</comment>
        <translation>es ist kein Ort dafür bekannt</translation>
    </message>
    <message>
        <source>its folder &apos;%1&apos; cannot be opened: %2</source>
        <comment>Why the program keeps no log</comment>
        <translation>sein Ordner „%1“ kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no regular file</source>
        <comment>Why the program keeps no log</comment>
        <translation>„%1“ ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is a link, and it cannot be moved aside: %2</source>
        <comment>Why the program keeps no log</comment>
        <translation>„%1“ ist ein Link und kann nicht beiseitegelegt werden: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a file of this user&apos;s own, and it cannot be moved aside</source>
        <comment>Why the program keeps no log</comment>
        <translation>„%1“ ist keine eigene Datei dieses Benutzers und kann nicht beiseitegelegt werden</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be written: %2</source>
        <comment>Why the program keeps no log</comment>
        <translation>„%1“ kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>This run keeps no log of the hot folders: %1.</source>
        <comment>Why the program keeps no log</comment>
        <translation>Dieser Lauf führt kein Protokoll der überwachten Ordner: %1.</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_SaveFileDialog</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <comment>Save dialog question</comment>
        <translation>%1 existiert bereits.
Möchten Sie die Datei ersetzen?</translation>
    </message>
    <message>
        <source>%1 is a folder: a file cannot be saved in its place.
Please choose another name.</source>
        <comment>Save dialog message</comment>
        <translation>%1 ist ein Ordner: An seiner Stelle kann keine Datei gespeichert werden.
Bitte wählen Sie einen anderen Namen.</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_SpotListDialog</name>
    <message>
        <source>Choose Spot List</source>
        <translation>Sonderfarbenliste wählen</translation>
    </message>
    <message>
        <source>Spot List:</source>
        <translation>Sonderfarbenliste:</translation>
    </message>
    <message>
        <source>Import...</source>
        <translation>Importieren...</translation>
    </message>
    <message>
        <source>Spot Name</source>
        <translation>Name der Sonderfarbe</translation>
    </message>
    <message>
        <source>Append...</source>
        <translation>Anhängen...</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Deckkraft</translation>
    </message>
    <message>
        <source>Reset All</source>
        <translation>Alle zurücksetzen</translation>
    </message>
    <message>
        <source>Export All...</source>
        <translation>Alle exportieren...</translation>
    </message>
    <message>
        <source>Spot 1:</source>
        <translation>Farbe 1:</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Reset to:</source>
        <translation>Zurück auf:</translation>
    </message>
    <message>
        <source>orig</source>
        <translation>orig.</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>Exportieren...</translation>
    </message>
    <message>
        <source>Spot 2:</source>
        <translation>Farbe 2:</translation>
    </message>
    <message>
        <source>Spot 3:</source>
        <translation>Farbe 3:</translation>
    </message>
    <message>
        <source>Spot 4:</source>
        <translation>Farbe 4:</translation>
    </message>
    <message>
        <source>Spot 5:</source>
        <translation>Farbe 5:</translation>
    </message>
    <message>
        <source>Spot 6:</source>
        <translation>Farbe 6:</translation>
    </message>
    <message>
        <source>Spot 7:</source>
        <translation>Farbe 7:</translation>
    </message>
    <message>
        <source>Spot 8:</source>
        <translation>Farbe 8:</translation>
    </message>
    <message>
        <source>Spot 9:</source>
        <translation>Farbe 9:</translation>
    </message>
    <message>
        <source>Spot 10:</source>
        <translation>Farbe 10:</translation>
    </message>
    <message>
        <source>Spot 11:</source>
        <translation>Farbe 11:</translation>
    </message>
    <message>
        <source>Spot 12:</source>
        <translation>Farbe 12:</translation>
    </message>
    <message>
        <source>Spot 13:</source>
        <translation>Farbe 13:</translation>
    </message>
    <message>
        <source>Spot 14:</source>
        <translation>Farbe 14:</translation>
    </message>
    <message>
        <source>Spot 15:</source>
        <translation>Farbe 15:</translation>
    </message>
    <message>
        <source>Spot 16:</source>
        <translation>Farbe 16:</translation>
    </message>
    <message>
        <source>Spot List files (*.CIE)</source>
        <comment>File dialog filter</comment>
        <translation>Sonderfarbenlisten (*.CIE)</translation>
    </message>
    <message>
        <source>Choose Spot List(s) to import</source>
        <translation>Zu importierende Sonderfarbenliste(n) wählen</translation>
    </message>
    <message>
        <source>Choose Spot List to import</source>
        <translation>Zu importierende Sonderfarbenliste wählen</translation>
    </message>
    <message>
        <source>Cannot import Spot List &apos;%1&apos; because it is already present!</source>
        <translation>Die Sonderfarbenliste „%1“ kann nicht importiert werden, da sie bereits vorhanden ist!</translation>
    </message>
    <message>
        <source>Choose Spot List to append</source>
        <translation>Anzuhängende Sonderfarbenliste wählen</translation>
    </message>
    <message>
        <source>Choose file name for Export of Single Spot</source>
        <translation>Dateiname für den Export einer einzelnen Sonderfarbe wählen</translation>
    </message>
    <message>
        <source>Choose file name for Export of All Spots</source>
        <translation>Dateiname für den Export aller Sonderfarben wählen</translation>
    </message>
    <message>
        <source>its tint ramps carry no spectra that a spot can be made of</source>
        <translation>ihre Tonwertreihen tragen keine Spektren, aus denen eine Sonderfarbe werden kann</translation>
    </message>
    <message>
        <source>it holds no tint ramp of a spot (patches labelled PAPER_, GREY_ or BLACK_)</source>
        <translation>sie enthält keine Tonwertreihe einer Sonderfarbe (mit PAPER_, GREY_ oder BLACK_ bezeichnete Felder)</translation>
    </message>
    <message>
        <source>Cannot import Spot List &apos;%1&apos;: %2</source>
        <translation>Die Sonderfarbenliste „%1“ kann nicht importiert werden: %2</translation>
    </message>
    <message>
        <source>its text cannot be put in a temporary file</source>
        <translation>ihr Text kann nicht in eine temporäre Datei geschrieben werden</translation>
    </message>
    <message>
        <source>the tint model of a spot cannot be worked out from its tint ramp</source>
        <translation>das Tonwertmodell einer Sonderfarbe lässt sich nicht aus ihrer Tonwertreihe ermitteln</translation>
    </message>
    <message>
        <source>no temporary folder can be made: %1</source>
        <translation>es kann kein temporärer Ordner angelegt werden: %1</translation>
    </message>
    <message>
        <source>the file cannot be written</source>
        <translation>die Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>its spots cannot be read together with those of the list</source>
        <translation>ihre Sonderfarben können nicht zusammen mit denen der Liste gelesen werden</translation>
    </message>
    <message>
        <source>Cannot append Spot List &apos;%1&apos;: %2</source>
        <translation>Die Sonderfarbenliste „%1“ kann nicht angehängt werden: %2</translation>
    </message>
    <message>
        <source>Delete Spot</source>
        <translation>Sonderfarbe löschen</translation>
    </message>
    <message>
        <source>Cannot change Spot List &apos;%1&apos;: %2</source>
        <translation>Die Sonderfarbenliste „%1“ kann nicht geändert werden: %2</translation>
    </message>
    <message>
        <source>Exported to %1</source>
        <comment>Where the export was written</comment>
        <translation>Exportiert nach %1</translation>
    </message>
    <message>
        <source>Export failed; %1 was not written.</source>
        <comment>Export end</comment>
        <translation>Export fehlgeschlagen; %1 wurde nicht geschrieben.</translation>
    </message>
    <message>
        <source>Cannot export to &apos;%1&apos;: %2</source>
        <translation>Export nach „%1“ nicht möglich: %2</translation>
    </message>
    <message>
        <source>the file cannot be read whole</source>
        <translation>die Datei kann nicht vollständig gelesen werden</translation>
    </message>
    <message>
        <source>Default</source>
        <comment>The built-in spot list</comment>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Cannot change Spot List &apos;%1&apos;: no copy of it can be kept for Cancel to put back: %2</source>
        <translation>Die Sonderfarbenliste „%1“ kann nicht geändert werden: Für „Abbrechen“ kann keine Kopie von ihr aufbewahrt werden: %2</translation>
    </message>
    <message>
        <source>Cannot restore Spot List &apos;%1&apos;: %2</source>
        <translation>Die Sonderfarbenliste „%1“ kann nicht wiederhergestellt werden: %2</translation>
    </message>
    <message>
        <source>The dialog stays open: Cancel tries again, OK keeps the changes.</source>
        <translation>Der Dialog bleibt offen: „Abbrechen“ versucht es erneut, „OK“ behält die Änderungen.</translation>
    </message>
    <message>
        <source>The built-in list takes no further spots: import a list, or choose one, first.</source>
        <comment>Tooltip of the disabled Append button</comment>
        <translation>Die eingebaute Liste nimmt keine weiteren Sonderfarben auf: importieren oder wählen Sie zuerst eine Liste.</translation>
    </message>
    <message>
        <source>Spot List &apos;%1&apos; cannot be read, so nothing can be appended to it: import a list, or choose another, first.</source>
        <comment>Tooltip of the disabled Append button</comment>
        <translation>Die Sonderfarbenliste „%1“ kann nicht gelesen werden, daher kann ihr nichts angehängt werden: importieren Sie zuerst eine Liste oder wählen Sie eine andere.</translation>
    </message>
    <message>
        <source>Spot List &apos;%1&apos; shows no spots, so nothing can be appended to it: import a list, or choose another, first.</source>
        <comment>Tooltip of the disabled Append button</comment>
        <translation>Die Sonderfarbenliste „%1“ zeigt keine Sonderfarben, daher kann ihr nichts angehängt werden: importieren Sie zuerst eine Liste oder wählen Sie eine andere.</translation>
    </message>
    <message>
        <source>Spot List &apos;%1&apos; shows no spots, so there are none to export: import a list, or choose another, first.</source>
        <comment>Tooltip of the disabled Export All button</comment>
        <translation>Die Sonderfarbenliste „%1“ zeigt keine Sonderfarben, daher gibt es keine zu exportieren: importieren Sie zuerst eine Liste oder wählen Sie eine andere.</translation>
    </message>
    <message>
        <source>Spot List &apos;%1&apos; shows no spots: %2</source>
        <comment>%2 says why</comment>
        <translation>Die Sonderfarbenliste „%1“ zeigt keine Sonderfarben: %2</translation>
    </message>
    <message>
        <source>The built-in list is not installed, so there are no spots to export: import a list, or choose one, first.</source>
        <comment>Tooltip of the disabled Export All button</comment>
        <translation>Die eingebaute Liste ist nicht installiert, daher gibt es keine Sonderfarben zum Exportieren: importieren oder wählen Sie zuerst eine Liste.</translation>
    </message>
    <message>
        <source>Spot List &apos;%1&apos; cannot be read, so there are no spots to export: import a list, or choose another, first.</source>
        <comment>Tooltip of the disabled Export All button</comment>
        <translation>Die Sonderfarbenliste „%1“ kann nicht gelesen werden, daher gibt es keine Sonderfarben zum Exportieren: importieren Sie zuerst eine Liste oder wählen Sie eine andere.</translation>
    </message>
    <message>
        <source>its spectra have more bands than a measurement file can hold beside a spot&apos;s name and tint label: it may name %1 columns in all</source>
        <translation>ihre Spektren haben mehr Bänder, als eine Messdatei neben dem Namen und der Tonwertangabe einer Sonderfarbe fassen kann: sie darf insgesamt %1 Spalten nennen</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_WorkProfileDialog</name>
    <message>
        <source>Choose Work Space Profile</source>
        <translation>Arbeitsfarbraum wählen</translation>
    </message>
    <message>
        <source>1.: Choose Profile Type</source>
        <translation>1.: Profiltyp wählen</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>RGB Color Space</source>
        <translation>RGB-Farbraum</translation>
    </message>
    <message>
        <source>L*a*b* Color Space</source>
        <translation>L*a*b*-Farbraum</translation>
    </message>
    <message>
        <source>2a.: Choose Profile</source>
        <translation>2a.: Profil wählen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Show Quorvel profiles, only</source>
        <translation>Nur Quorvel-Profile zeigen</translation>
    </message>
    <message>
        <source>2b.: Choose Rendering Intent</source>
        <translation>2b.: Rendering-Intent wählen</translation>
    </message>
    <message>
        <source>3.: Choose Data Depth</source>
        <translation>3.: Datentiefe wählen</translation>
    </message>
    <message>
        <source>8 Bit</source>
        <translation>8 Bit</translation>
    </message>
    <message>
        <source>16 Bit</source>
        <translation>16 Bit</translation>
    </message>
    <message>
        <source>auto</source>
        <translation>automatisch</translation>
    </message>
</context>
<context>
    <name>TiffExifTrim</name>
    <message>
        <source>the file is too short to be a TIFF</source>
        <translation>die Datei ist zu kurz für ein TIFF</translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation>die Datei konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>the file is not a TIFF</source>
        <translation>die Datei ist kein TIFF</translation>
    </message>
    <message>
        <source>the file is not a classic TIFF</source>
        <translation>die Datei ist kein klassisches TIFF</translation>
    </message>
    <message>
        <source>the first directory of the file lies beyond its end</source>
        <translation>das erste Verzeichnis der Datei liegt hinter ihrem Ende</translation>
    </message>
    <message>
        <source>the Exif directory of the file lies beyond its end</source>
        <translation>das Exif-Verzeichnis der Datei liegt hinter ihrem Ende</translation>
    </message>
    <message>
        <source>the file could not be written</source>
        <translation>die Datei konnte nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_Xml</name>
    <message>
        <source>the image count reads %1, but the list holds %2</source>
        <translation>die Bildanzahl lautet %1, die Liste enthält aber %2</translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <translation>%1 fehlt</translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos;</source>
        <translation>%1 lautet „%2“</translation>
    </message>
    <message>
        <source>the image type</source>
        <translation>der Bildtyp</translation>
    </message>
    <message>
        <source>the colour temperature</source>
        <translation>die Farbtemperatur</translation>
    </message>
    <message>
        <source>the illuminant</source>
        <translation>die Lichtart</translation>
    </message>
    <message>
        <source>the observer</source>
        <translation>der Beobachter</translation>
    </message>
    <message>
        <source>the rendering intent of the illuminant</source>
        <translation>der Rendering Intent der Lichtart</translation>
    </message>
    <message>
        <source>the rendering intent of the working space</source>
        <translation>der Rendering Intent des Arbeitsfarbraums</translation>
    </message>
    <message>
        <source>the rendering intent of the output</source>
        <translation>der Rendering Intent der Ausgabe</translation>
    </message>
    <message>
        <source>the rendering intent of the monitor</source>
        <translation>der Rendering Intent des Monitors</translation>
    </message>
    <message>
        <source>the output type</source>
        <translation>der Ausgabetyp</translation>
    </message>
    <message>
        <source>the bit depth</source>
        <translation>die Bittiefe</translation>
    </message>
    <message>
        <source>the use of the working space</source>
        <translation>die Verwendung des Arbeitsfarbraums</translation>
    </message>
    <message>
        <source>the use of the output profile</source>
        <translation>die Verwendung des Ausgabeprofils</translation>
    </message>
    <message>
        <source>%1 names %2, which does not exist</source>
        <translation>%1 nennt %2, das nicht vorhanden ist</translation>
    </message>
    <message>
        <source>the image profile</source>
        <translation>das Bildprofil</translation>
    </message>
    <message>
        <source>the working-space profile</source>
        <translation>das Arbeitsfarbraumprofil</translation>
    </message>
    <message>
        <source>the output profile</source>
        <translation>das Ausgabeprofil</translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos;, which the set-up does not offer: %3 is used</source>
        <translation>%1 lautet „%2“, das bietet die Einrichtung nicht an: %3 wird verwendet</translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos; beside the table light %3, which the set-up does not offer: %3 is used</source>
        <translation>%1 lautet „%2“ neben der Tabellen-Lichtart %3, das bietet die Einrichtung nicht an: %3 wird verwendet</translation>
    </message>
    <message>
        <source>the light file</source>
        <translation>die Lichtdatei</translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos; (%3), which the set-up does not offer: %4 is used</source>
        <translation>%1 lautet „%2“ (%3), das bietet die Einrichtung nicht an: %4 wird verwendet</translation>
    </message>
    <message>
        <source>the use of one set-up for all images</source>
        <translation>die Verwendung einer Einrichtung für alle Bilder</translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos;, which the set-up does not offer: %3 is used, under the observer kept, %4</source>
        <translation>%1 lautet „%2“, das bietet die Einrichtung nicht an: %3 wird verwendet, unter dem beibehaltenen Beobachter %4</translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos; (%3), which the set-up does not offer: %4 is used, under the observer kept, %5</source>
        <translation>%1 lautet „%2“ (%3), das bietet die Einrichtung nicht an: %4 wird verwendet, unter dem beibehaltenen Beobachter %5</translation>
    </message>
</context>
<context>
    <name>SplineDisplayerWidget</name>
    <message>
        <source>No point was added at x %1: the point at x %2 lies closer than %3 in x. Drag that point to change the curve there.</source>
        <translation>Bei x %1 wurde kein Punkt hinzugefügt: der Punkt bei x %2 liegt in x näher als %3. Ziehen Sie diesen Punkt, um die Kurve dort zu ändern.</translation>
    </message>
    <message>
        <source>The point at x %1 stays: it is an end point, and a curve keeps both. Drag it to change the curve there.</source>
        <translation>Der Punkt bei x %1 bleibt: er ist ein Endpunkt, und eine Kurve behält beide. Ziehen Sie ihn, um die Kurve dort zu ändern.</translation>
    </message>
    <message>
        <source>No point was added at x %1: it lies outside the curve&apos;s box, which runs from x %2 to %3.</source>
        <translation>Bei x %1 wurde kein Punkt hinzugefügt: die Stelle liegt außerhalb des Kurvenbereichs, der von x %2 bis %3 reicht.</translation>
    </message>
    <message>
        <source>No point was added at x %1: points go between the end points, and the first lies at x %2. Drag it to move the curve&apos;s start.</source>
        <translation>Bei x %1 wurde kein Punkt hinzugefügt: Punkte kommen zwischen die Endpunkte, und der erste liegt bei x %2. Ziehen Sie ihn, um den Anfang der Kurve zu verschieben.</translation>
    </message>
    <message>
        <source>No point was added at x %1: points go between the end points, and the last lies at x %2. Drag it to move the curve&apos;s end.</source>
        <translation>Bei x %1 wurde kein Punkt hinzugefügt: Punkte kommen zwischen die Endpunkte, und der letzte liegt bei x %2. Ziehen Sie ihn, um das Ende der Kurve zu verschieben.</translation>
    </message>
</context>
</TS>
