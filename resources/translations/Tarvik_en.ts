<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CBinaryFile</name>
    <message>
        <source>the image is larger than the program can open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to open the image</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CBinaryFilePDF</name>
    <message>
        <source>the file is not a PDF document: it does not begin with &quot;%PDF-&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ghostscript was stopped: the document&apos;s first page needs more than %1 seconds of processing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ghostscript was stopped: the document&apos;s first page needs more than %1 MB of disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ghostscript was stopped: the document&apos;s first page needs more than %1 MB of memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the document&apos;s first page is too large: %1 × %2 pixels in %3 separations take more than %4 MB of memory</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DcpCameraMatrix</name>
    <message>
        <source>%1 standard matrix</source>
        <comment>Name of a camera profile; %1 is the camera</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Image</name>
    <message>
        <source>the file cannot be opened for reading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is not a regular file (a pipe, a device or a folder)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is too short to hold an image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a measurement file, not an image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file holds no image this program can read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a %1 file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file ends before its image data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the colour chunk %1 is larger than the program reads (%2 MB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the TIFF file&apos;s ICC profile (tag 34675) holds %1 MB, more than the program reads (%2 MB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the TIFF tag %1 holds %2 MB, more than the program reads for it (%3 MB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the TIFF file&apos;s directory holds %1 MB that its pixels are read by, more than the program reads (%2 MB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the TIFF file holds more directories, entries or links between them than the program reads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the image is larger than the program can open (%1 × %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to open the image (%1 × %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the JPEG data cannot be decoded (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8-bit grey images are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16-bit grey images are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>black-and-white (1-bit) images are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>images with a colour palette are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16-bit colour images are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>images of %1 bits per pixel are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an image file this program can read (neither a picture nor a known camera raw file)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to decode the camera raw file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the camera raw image is larger than the program can open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the camera raw file cannot be read: it may be truncated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the camera raw file is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the camera raw file could not be decoded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the image is larger than the program can open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a readable hyperspectral header</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the hyperspectral data file beside the header is missing or does not match it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the hyperspectral data cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF files are opened through Ghostscript, and no Ghostscript program (gs) was found on the PATH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ghostscript could not turn the document&apos;s first page into separations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the separations Ghostscript made cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a readable tagged spectral file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the spectral image of the file cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a readable swatch file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the swatch file holds no colours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file ends before its colours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the swatch file is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>only swatch files of Lab colours can be shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to open the image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the TIFF image data is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to read the image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a TIFF file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the TIFF file is damaged: its directory cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF images with separate colour planes are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tiled TIFF images are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF images of %1-bit floating-point samples are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF images of %1-bit samples are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF images of signed or other non-standard samples are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the TIFF image is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>the TIFF file&apos;s colour model needs three channels, but the image has %n</source>
        <translation>
            <numerusform>the TIFF file&apos;s colour model needs three channels, but the image has %n</numerusform>
            <numerusform>the TIFF file&apos;s colour model needs three channels, but the image has %n</numerusform>
        </translation>
    </message>
    <message>
        <source>TIFF images with packed or subsampled rows are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this kind of PNG image is not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the PNG data cannot be decoded (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TIFF images compressed with scheme %1 are not supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an image file this program can read: its content is no picture, and its name has no suffix of a camera raw file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not an image file this program can read: its content is no picture, and &quot;%1&quot; is no suffix of a camera raw file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the hyperspectral header gives data type %1: only 8-bit or 16-bit unsigned or 32-bit float samples can be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the hyperspectral header gives its wavelengths in &quot;%1&quot;: only nanometres or micrometres can be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the hyperspectral header gives no &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the hyperspectral header&apos;s &quot;%1&quot; is &quot;%2&quot;, which cannot be used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the number of values in the hyperspectral header&apos;s &quot;wavelength&quot; list (%1) is not its number of bands (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the hyperspectral header&apos;s &quot;wavelength&quot; list holds &quot;%1&quot;, which is not a number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the hyperspectral header&apos;s &quot;%1&quot; list has no closing brace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file became shorter while it was read</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MeasurementFile</name>
    <message>
        <source>the file cannot be read, or it is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to read the file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file holds more than %1 patches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its data format names no columns or wavelengths that can be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its data format names a single wavelength (%1 nm), which is no spectrum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 wavelengths from %2 to %3 nm do not lie at equal steps of whole nanometres, the only steps a spectrum can hold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 wavelengths from %2 to %3 lie beyond the %4 nm a spectrum can reach (wavelengths are named in nanometres)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its data format names %1 wavelengths, more than the %2 a spectrum can hold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its data format names %1 columns, more than the %2 a set can hold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set %1 (%2) holds %3 values where the data format names %4 (the file may be cut short)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set %1 holds %2 values where the data format names %3 (the file may be cut short)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set %1 (%2) holds &quot;%3&quot; in its column %4, which is no number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set %1 holds &quot;%2&quot; in its column %3, which is no number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a data line holds fewer values than the data format names (the file may be cut short)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its numbers are written with a decimal comma; measurement files take a decimal point</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a value is no number where the data format wants one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the values of a patch give no colour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file holds no measurements</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set %1 (%2) holds %3 values where the data format names %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set %1 holds %2 values where the data format names %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is cut short: %1 of %2 sets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is cut short: its data breaks off after set %1 of %2, without END_DATA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is cut short: its data breaks off after set %1, without END_DATA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file holds %1 sets where its NUMBER_OF_SETS gives %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is larger than any measurement file (more than %1 MB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its XYZ are absolute and read against their brightest patch, but that patch, set %1 (%2), has an X, Y or Z of 0 or less: it is no white</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its XYZ are absolute and read against their brightest patch, but that patch, set %1, has an X, Y or Z of 0 or less: it is no white</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 wavelengths from %2 to %3 nm lie outside %4 to %5 nm, the wavelengths colour is weighed over</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 wavelengths from %2 to %3 nm, %4 nm apart, cannot be brought onto steps of 5 or 10 nm within the %5 samples a spectrum holds, even over %6 to %7 nm alone, the wavelengths colour is weighed over</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileFile</name>
    <message>
        <source>the profile file is larger than the program reads (%1 MB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to read the profile file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the profile file cannot be read: it is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the profile file gave fewer bytes than its size: it was cut short while it was read, or cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the profile file cannot be read: no such file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the profile file cannot be read: no permission to read it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the profile file cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the program holds no such built-in profile</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_CurveFile</name>
    <message>
        <source>it is not a regular file (a pipe, a device or a folder)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is larger than any curve file (%1 KB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it became shorter while it was read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to read it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the bounds of curve %1 cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the bounds of curve %1 enclose nothing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the number of points of curve %1 cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>curve %1 has fewer than two points</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>curve %1 announces %2 points but holds %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>point %1 of curve %2 cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>point %1 of curve %2 (%3, %4) lies outside its bounds (%5 to %6, %7 to %8)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>curve %1 has two points at x %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the points of curve %1 are not in order of increasing x (%2 follows %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>curve %1 holds more than the %2 points it announces</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a curve file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds no curve named %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds curve %1 more than once</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SpectralLight</name>
    <message>
        <source>The light file %1 cannot be read: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The light file %1 holds no spectrum.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no light file &quot;%1&quot; in the illuminants folder %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The light &quot;%1&quot; is claimed by more than one file in the illuminants folder %2: %3. None of them is read; rename or remove all but one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, observer %2</source>
        <comment>the light and the observer a spectral image is weighed under</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QDialog</name>
    <message>
        <source>Save Curve as</source>
        <comment>Save dialog caption</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_ColorProfile</name>
    <message>
        <source>the profile is damaged: its header or tag table does not fit its size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Little CMS cannot read the profile: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the profile cannot be used</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_SaveFile</name>
    <message>
        <source>%1 is a link that another user put in a folder that everyone may write to; it is not followed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 was moved or replaced during the save; nothing was saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The temporary file %1 was replaced by another file during the save; nothing was saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The temporary file %1 was replaced by another file during the save; %2 now holds that other file, which was left as it is. Nothing was saved.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_Application</name>
    <message>
        <source>Settings</source>
        <comment>Dialog caption</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings could not be written to &apos;%1&apos;. The program keeps them while it runs and tries again at the next change and at Quit.</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hot Folders</source>
        <comment>Window title</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profiles</source>
        <comment>Window title</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Collection %1</source>
        <comment>Window title</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Collection</source>
        <comment>Title in Menu Bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View</source>
        <comment>Title in Menu Bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window</source>
        <comment>Title in Menu Bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences...</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <comment>Title in Menu Bar</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Updates...</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support...</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Quorvel Tarvik</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;New</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Rename...</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save...</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gamut Warning</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hot Folders</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profiles</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Minimize Window</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bring All To Front</source>
        <comment>Menu entry</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Collection</source>
        <comment>Dialog caption</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename Collection</source>
        <comment>window title</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Collection</source>
        <comment>Dialog caption</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The collection could not be saved as &apos;%1&apos;.</source>
        <comment>Messagebox when saving collection</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Closing Collection</source>
        <comment>Messagebox when closing collection</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to save the Collection &apos;%1&apos;?</source>
        <comment>Messagebox when closing collection</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XML files (*.xml)</source>
        <comment>File dialog filter</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open collection %1:
%2.</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>further fields not taken as written: %1</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Collection %1 was opened, but these fields were not taken as written and keep their defaults:
%2</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_CollectionWindow</name>
    <message>
        <source>&lt;&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color Management</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>use and synchronize for ALL Images in this Collection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Perceptual</source>
        <comment>Rendering Intent in dialog</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relative Colorimetric</source>
        <comment>Rendering Intent in dialog</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rel. Colorimetric with Blackcomp.</source>
        <comment>Rendering Intent in dialog</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <comment>Rendering Intent in dialog</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Absolute Colorimetric</source>
        <comment>Rendering Intent in dialog</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monitor Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Hot Folder List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Properties of current Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transfer Curve</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose image file(s) to open</source>
        <comment>Dialog caption</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monitor Profile is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sRGB (no display profile assigned)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sRGB (display profile not readable)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Embedded: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Embedded / Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Profile is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lab color space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectral data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Type is unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Work Profile is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output Profile is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output Type is unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose Hot Folder</source>
        <comment>Dialog caption</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <comment>Error message dialog title</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hot Folder &apos;%1&apos; already exists!</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Images</source>
        <comment>Dialog caption</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A collection holds at most %1 images: %2 of the images were not added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera profiles (.dcp) are looked for in: %1</source>
        <comment>Image profile panel; %1 lists folders</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: no camera profile matches</source>
        <comment>Image profile panel; %1 is the camera</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: no camera profile found; drawn through the camera&apos;s standard matrix</source>
        <comment>Image profile panel; %1 is the camera</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be used: %2</source>
        <comment>Profile panel; %1 is the profile&apos;s file, %2 why</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_CollectionXml</name>
    <message>
        <source>the file does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not a readable collection file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds %1 images, and a collection holds at most %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is larger than any collection (more than %1 MB)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is not a regular file (a pipe, a device or a folder)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file became shorter while it was read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>image %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the collection: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_DensitometerWidget</name>
    <message>
        <source>Position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>x:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>y:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectrum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Work</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ch%1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>G:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L*:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a*:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>b*:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ch%1:</source>
        <comment>component of multi channel original color</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1:</source>
        <comment>named component of multi channel original color</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ch%1:</source>
        <comment>component of multi channel output color</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>R:</source>
        <comment>component of RGB</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>G:</source>
        <comment>component of RGB</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>B:</source>
        <comment>component of RGB</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C:</source>
        <comment>component of CMY</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>M:</source>
        <comment>component of CMY</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y:</source>
        <comment>component of CMY</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C:</source>
        <comment>component of CMYK</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>M:</source>
        <comment>component of CMYK</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y:</source>
        <comment>component of CMYK</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>K:</source>
        <comment>component of CMYK</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L*:</source>
        <comment>component of L*a*b*</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a*:</source>
        <comment>component of L*a*b*</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>b*:</source>
        <comment>component of L*a*b*</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>K:</source>
        <comment>component of GrayScale</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gr:</source>
        <comment>component of GrayScale</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>∆E:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reference %1: &quot;%2&quot; is not a number (type it as %3, for example).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_Dialogs</name>
    <message>
        <source>Perceptual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relative Colorimetric</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rel. Colorimetric with Blackcomp.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Absolute Colorimetric</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_EditProfileDialog</name>
    <message>
        <source>Save DCP Profile</source>
        <comment>Save dialog caption</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save ICC Profile</source>
        <comment>Save dialog caption</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save DCP profile &apos;%1&apos;!</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save ICC profile &apos;%1&apos;!</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <comment>Error message dialog title</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save DCP profile &apos;%1&apos;: %2</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save ICC profile &apos;%1&apos;: %2</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save curve file &apos;%1&apos;!</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save curve file &apos;%1&apos;: %2</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load curve file &apos;%1&apos;: %2</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the bounds of curve %1 reach beyond 0 to 255</source>
        <comment>Reason a curve file could not be loaded</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Curve</source>
        <comment>Question dialog title</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to delete the curve file &apos;%1&apos;?</source>
        <comment>Question dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not delete curve file &apos;%1&apos;: %2</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These points make no curve (fewer than two, or not in order of increasing x): the picture keeps its tone curve from before.</source>
        <comment>Note in the curve editor</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_EditProfileDialogClass</name>
    <message>
        <source>Profile Curve Editor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>in(X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>out(Y)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ExportWorker</name>
    <message>
        <source>No file name was given for the export.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no image to export.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The output profile has no colour channels to write.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image is too large for an uncompressed TIFF file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 cannot be created.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 could not be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 could not be written: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not enough memory to export the image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No output profile is chosen to export into.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The output profile&apos;s %1 colour channels do not fit the chosen output type (%2 channels).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only an RGB or Lab working space can be exported; choose an output profile to write other colour spaces.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The working space does not fit the file&apos;s colour space.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image has no colour profile to convert it from; assign one in the image set-up.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The colour conversion between the image&apos;s profiles cannot be set up.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The colour conversion of the image failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 cannot be created: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_SpotMix</name>
    <message>
        <source>The process colours cannot be mixed with the spot colours: the profile %1 cannot be used.</source>
        <comment>%1 is the profile&apos;s file</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is not enough memory to mix the spot colours.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The spots of the list are measured on different wavelengths, so they cannot be mixed together.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tint model of a spot cannot be worked out from its tint ramp, so the spot colours cannot be mixed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image has no channels beyond its %1 process colours, so there are no spot colours to mix.</source>
        <comment>%1 is the number of process channels</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No channel of the image is set up as a spot colour, so there are no spot colours to mix.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The spot list could not be read, so the spot colours cannot be mixed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The spot list %1 has no spot named &quot;%2&quot; (channel %3 of the image), so the spot colours cannot be mixed.</source>
        <comment>%1 is the list&apos;s file, %2 the spot&apos;s name, %3 the channel&apos;s number</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The spot colours could not be mixed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_FileProfile</name>
    <message>
        <source>sRGB (declared by the file)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the colour space the file declares cannot be made into a profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>sRGB grey (declared by the file)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adobe RGB (1998) (declared by the file)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (declared by the file)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_FileReading</name>
    <message>
        <source>the embedded profile is for another number of colour channels than the image has</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_HotfolderItem</name>
    <message>
        <source>Stopped: %1</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ...</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ... done</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ... error</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos;: %2</source>
        <comment>HotFolder error</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ... done; %2</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no profile chosen</source>
        <comment>HotFolder output</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <comment>HotFolder output: profile, rendering intent</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>working space %1, %2</source>
        <comment>HotFolder output: profile, rendering intent</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16-bit CIELab</source>
        <comment>HotFolder output</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not active.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Not active: %n file(s) wait in its folder.</source>
        <comment>HotFolder status message</comment>
        <translation>
            <numerusform>Not active: %n file waits in its folder.</numerusform>
            <numerusform>Not active: %n files wait in its folder.</numerusform>
        </translation>
    </message>
    <message>
        <source>Hot folder &apos;%1&apos;: %2</source>
        <comment>Log line</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; waits for the rest of its data (%2).</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is converted again once it has settled (%2).</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hot folder &apos;%1&apos;: &apos;%2&apos; converted; %3</source>
        <comment>Log line</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hot folder &apos;%1&apos; stopped: %2</source>
        <comment>Log line</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos;; sources moved to &apos;%2&apos;, failed ones to &apos;%3&apos;</source>
        <comment>HotFolder folders: processed; done, error</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <comment>HotFolder untagged files: no profile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>spectral data: none needed</source>
        <comment>HotFolder untagged files</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, for every file (its own profile not used)</source>
        <comment>HotFolder untagged files: image profile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB %1; CMYK %2; grey none</source>
        <comment>HotFolder untagged files: default profiles</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ... done as &apos;%2&apos;</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing &apos;%1&apos; ... done as &apos;%2&apos;; %3</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>camera raws, through its camera profile (pictures are refused)</source>
        <comment>HotFolder panel: the files it takes</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pictures (camera raws are refused)</source>
        <comment>HotFolder panel: the files it takes</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>each raw&apos;s camera standard matrix</source>
        <comment>HotFolder untagged files: no camera profile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>camera raws, each through its camera&apos;s standard matrix: no camera profile matched (pictures are refused)</source>
        <comment>HotFolder panel: the files it takes</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>one of its folders is not set</source>
        <comment>Why a hot folder could not start</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; is missing or is no folder</source>
        <comment>Why a hot folder could not start</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; is not writable for this user</source>
        <comment>Why a hot folder could not start</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not start: %1.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hot folder &apos;%1&apos; could not start: %2.</source>
        <comment>Log line</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; was moved out of the input folder now that its folder takes it.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active: watching its folder for files.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active: its folder can be read again; watching it for files.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active: looking in its folder for files; no watch answers there, so each file is judged by what it holds.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active: its folder can be read again; looking in it for files, each judged by what it holds (no watch answers there).</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; was converted and waits in the input folder until &apos;%2&apos; takes it.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; was refused and waits in the input folder until &apos;%2&apos; takes it.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; could not be moved to &apos;%2&apos; and has left the input folder since: it is no longer moved.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; waits for room in &apos;%2&apos;.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A version of &apos;%1&apos; written as it left is kept until &apos;%2&apos; takes it back.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is held by the hot folder until &apos;%2&apos; takes it.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; was written to &apos;%2&apos; as &apos;%3&apos; now that it takes it.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The version of &apos;%1&apos; kept as it left was taken away from where it was kept: it is no longer put back into the input folder.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; has left the input folder before &apos;%2&apos; had room for its result: it is not converted.</source>
        <comment>HotFolder status message</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_HotfolderItemWidget</name>
    <message>
        <source>Active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converts the files that arrive in the folder while checked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Errors:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) failed; last: %1</source>
        <translation>
            <numerusform>%n file failed; last: %1</numerusform>
            <numerusform>%n files failed; last: %1</numerusform>
        </translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 done, %2 failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results:</source>
        <comment>HotFolder panel: where results and sources go</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Untagged files:</source>
        <comment>HotFolder panel: the profile of files without one</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) in the error folder.</source>
        <comment>HotFolder panel</comment>
        <translation>
            <numerusform>%n file in the error folder.</numerusform>
            <numerusform>%n files in the error folder.</numerusform>
        </translation>
    </message>
    <message>
        <source>Takes:</source>
        <comment>HotFolder panel: the kind of file it converts</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_HotfolderListWidget</name>
    <message>
        <source>There are no hot folders yet. A hot folder is added with &quot;%1&quot; in a collection window: every file put into its folder is then converted with that collection&apos;s set-up.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_HotfolderMoves</name>
    <message>
        <source>The file could not be moved to &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it changed while it was converted</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a new version took its name in the input folder as it was moved</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its data file &apos;%1&apos; changed while it was converted</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The data file could not be given back to the input folder beside its header, which stays there: %1; it is at &apos;%2&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another file took its name in &apos;%1&apos; as it was moved there: it is converted again with its data file</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it stays in the input folder and is moved once &apos;%1&apos; takes it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it could not be given its name back in the input folder either and lies hidden at &apos;%1&apos;; it is given back as soon as the folder lets it, and moved once &apos;%2&apos; takes it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; its result is &apos;%2&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file and its data file &apos;%1&apos; could not be moved to &apos;%2&apos;: %3; both stay in the input folder and are moved once that folder takes them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file and its data file &apos;%1&apos; could not be moved to &apos;%2&apos;: %3; both stay in the input folder and are moved once that folder takes them; their result is &apos;%4&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It was written to as it left the input folder, and that version could not be put back there: %1. It is kept at &apos;%2&apos; and goes back to the input folder, to be converted, once that folder takes it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It was written to as it left the input folder, and that version could not be put back there: %1. It is kept at &apos;%2&apos; and goes back to the input folder, to be converted, once that folder takes it; its note for the next start could not be written to &apos;%3&apos;: %4, so it stays there should the program end first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It was written to as it left the input folder, and that version could not be put back there: %1, nor kept beside its copy in &apos;%2&apos;: %3. The program holds it and writes it back to the input folder, to be converted, once that folder takes it; should the hot folder stop first, it is written into whichever of its folders takes it, and a kill loses it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>right after it was moved to &apos;%1&apos;, another process moved it on from there; nothing was written there again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>right after it was moved to &apos;%1&apos;, another process put a file of its own under that name; that file is left as it is, and this file, which had no name left, was written beside it as &apos;%2&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>right after it was moved to &apos;%1&apos;, another process removed it; having no name left, it was written there again as &apos;%2&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right after it was moved to &apos;%1&apos;, another process put a file of its own under that name or removed it; that file is left as it is, and this file, which has no name left, could not be written there again: %2, nor held: %3. It is lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right after it was moved to &apos;%1&apos;, another process put a file of its own under that name or removed it; that file is left as it is, and this file, which has no name left, could not be written there again: %2. The program holds it and writes it into &apos;%3&apos; once that folder takes it; should the hot folder stop first, it is written into whichever of its folders takes it, and a kill loses it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A version of it that an earlier run kept lies at &apos;%1&apos; and is not taken back: &apos;%2&apos; is no longer a folder of this hot folder. It stays there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The hot folder stopped while it held &apos;%1&apos;, which none of its folders took (%2): that file is lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The hot folder stopped while it held a version of &apos;%1&apos; written as it left, which none of its folders took (%2): that version is lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The hot folder stopped; what it kept of &apos;%1&apos; lies at &apos;%2&apos; and is not taken further at its next start, as its note could not be written to &apos;%3&apos;: %4.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The hot folder stopped while it held &apos;%1&apos;, which &apos;%3&apos; did not take: it was written to &apos;%2&apos; and goes into &apos;%3&apos; at its next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The hot folder stopped while it held a version of &apos;%1&apos; written as it left: that version was written to &apos;%2&apos; and goes back to the input folder, to be converted, at its next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The hot folder stopped while it held &apos;%1&apos;, which &apos;%2&apos; did not take: it was written into the input folder as &apos;%3&apos; and is converted again there at its next start, rather than lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its data file &apos;%1&apos; was replaced after it was converted: the two are converted again</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its data file &apos;%1&apos; left the input folder before it was moved; the file goes to &apos;%2&apos; without it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the note of their move could not be written to &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_HotfolderWorker</name>
    <message>
        <source>The folder &apos;%1&apos; is missing, is no folder or is a link.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; could not be read whole: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A version of it written as it was moved to &apos;%1&apos; before the program ended is not taken back from there to be converted: the note of an earlier version of the program names that file by its device and inode alone, which a new file may have been given since. The file there stays there as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A version of it written as it was moved to &apos;%1&apos; before the program ended is not taken back from there to be converted: the file there is no longer the one noted (another file, or one changed since). It stays there as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Nothing in it is taken, and every file that waits there keeps waiting, until it can be read whole again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; is missing or was replaced (by a link or another folder): the hot folder stopped and touched nothing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No private temporary folder could be made.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another file took its name in the input folder; that file stays there, to be taken on its own</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; was moved or replaced meanwhile; nothing was put there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another file took the name of the copy&apos;s temporary file in &apos;%1&apos;; nothing was put there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another file took the name of the copy&apos;s temporary file in &apos;%1&apos; and now stands at &apos;%2&apos;; it is left as it is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file could not be read as an image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No free name for the result in the processed folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The result could not be created in the processed folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file could not be converted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The result could not be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The result could not be put in the processed folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exiftool is not on the PATH: the metadata of the source were not copied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The metadata of the source were not copied: it holds more than %1 MB beside its pixels (tags, profiles, previews), more than exiftool is handed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it needed more than the %1 MB of memory it may take</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it needed more than the %1 s of processor time it may take</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hot folders cannot write into the output profile &apos;%1&apos; (colour space %2): they write RGB, CMYK and multichannel outputs of 4 to 15 colours. Choose another output profile.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The metadata of the source were not copied: no private temporary folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The metadata of the source were not copied: no memory for them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped while the metadata were copied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it did not finish within %1 s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it failed or could not be started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it gave no file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>exiftool could not copy the metadata of the source: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image is too wide to convert (%1 pixels).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough memory to convert the image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hot folders do not convert to spot-colour outputs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A profile of the conversion is missing or not readable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name of this file is not valid UTF-8: it stays in the input folder. Give it a name in UTF-8 to have it converted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no room for the result in the processed folder &apos;%1&apos; (its disk is full, or the quota there used up): the file stays in the input folder until there is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image profile of the hot folder is missing or not readable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The output profile of the hot folder is missing or not readable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Lab profile is missing or not readable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its data stopped arriving for %1 s before the end of its image data: if it was still being copied, put it into the folder again once it is whole.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its data file &apos;%1&apos; did not come within %2 s: put the header and its data file into the folder together.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file has no colour profile of its own, and the Preferences&apos; default profile for it: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file has no colour profile of its own, and there is no default profile for grey images. Embed a grey profile in the file, or choose a grey image profile in a collection window, delete this hot folder and add its folder again from that window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>The file has no colour profile of its own, and there is no default profile for images of %n channel(s). Embed a profile in the file, or choose an image profile for them in a collection window, delete this hot folder and add its folder again from that window.</source>
        <translation>
            <numerusform>The file has no colour profile of its own, and there is no default profile for images of %n channel. Embed a profile in the file, or choose an image profile for them in a collection window, delete this hot folder and add its folder again from that window.</numerusform>
            <numerusform>The file has no colour profile of its own, and there is no default profile for images of %n channels. Embed a profile in the file, or choose an image profile for them in a collection window, delete this hot folder and add its folder again from that window.</numerusform>
        </translation>
    </message>
    <message>
        <source>The file could not be converted: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The result could not be written: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no data yet</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its data file &apos;%1&apos; has not come</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is being filled in at its full size: it is taken once it has stayed unchanged for %1 s</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no private copy of it could be made in the temporary folder &apos;%1&apos; (%2): where no watch answers, a file is converted only from such a copy, never read from its folder again</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; is reached through &apos;%2&apos;, a link that another user put in a folder that everyone may write to; it is not followed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is a picture, not a camera raw; this hot folder converts camera raws through a camera profile: add a hot folder set up for pictures for it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is a picture, not a camera raw; this hot folder converts camera raws, each through its camera&apos;s standard matrix: add a hot folder set up for pictures for it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is a camera raw; this hot folder converts pictures: add a hot folder set up with a camera profile for raws.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file&apos;s own profile cannot be used: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No camera profile was chosen for this hot folder, and the colour matrix of the raw&apos;s camera (%1) is not known: choose a camera profile in a collection window, delete this hot folder and add its folder again from that window.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unnamed</source>
        <comment>A camera without a name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>The hot folder&apos;s image profile &apos;%1&apos; does not read this file&apos;s pixels (%n channel(s) of another colour space): add a hot folder made from a collection of such files for it.</source>
        <translation>
            <numerusform>The hot folder&apos;s image profile &apos;%1&apos; does not read this file&apos;s pixels (%n channel of another colour space): add a hot folder made from a collection of such files for it.</numerusform>
            <numerusform>The hot folder&apos;s image profile &apos;%1&apos; does not read this file&apos;s pixels (%n channels of another colour space): add a hot folder made from a collection of such files for it.</numerusform>
        </translation>
    </message>
    <message>
        <source>The image profile of the hot folder cannot be used: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The output profile of the hot folder cannot be used: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its data file &apos;%1&apos; is not a regular file (a link, a pipe, a device or a folder): a hot folder takes only regular files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its data file &apos;%1&apos; became shorter while it was read</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it changed while it was converted</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its data file &apos;%1&apos; holds %2 of the %3 bytes its header needs</source>
        <comment>Why a hot folder&apos;s file waits</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its data file &apos;%1&apos; stopped growing for %2 s at %3 bytes, short of the %4 bytes its header needs: if it was still being copied, put the header and its data file into the folder again once it is whole.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file changed while it was converted: it is taken again once it has settled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A hyperspectral data file without its header: &apos;%1&apos; is not in the folder. Put the header and its data file into the folder together.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is no regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it was changed since it was converted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program ended after the file&apos;s data file &apos;%1&apos; went to &apos;%2&apos; and before the file followed it; the file could not follow it now (%3), nor could its data file come back beside it (%4): it is at &apos;%5&apos;.</source>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ImageFileDialog</name>
    <message>
        <source>Image files</source>
        <comment>File dialog filter</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files</source>
        <comment>File dialog filter</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ImageKindNames</name>
    <message>
        <source>it is %1; this collection holds %2; to view it, open it in a new collection (Collection &gt; New)</source>
        <comment>Reason a file could not be opened; %1 is what the file is, %2 what the collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a camera raw file of one channel</source>
        <comment>What a refused file is</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a camera raw file, read through a camera profile</source>
        <comment>What a refused file is</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a greyscale image</source>
        <comment>What a refused file is</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an RGB image</source>
        <comment>What a refused file is</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a CMYK image</source>
        <comment>What a refused file is</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a Lab image</source>
        <comment>What a refused file is</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>camera raw files of one channel</source>
        <comment>What a collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>camera raw files, read through a camera profile</source>
        <comment>What a collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>greyscale images</source>
        <comment>What a collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB images</source>
        <comment>What a collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CMYK images</source>
        <comment>What a collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lab images</source>
        <comment>What a collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>it holds %n channels in no colour space that a collection can show</source>
        <comment>Reason a file could not be opened</comment>
        <translation>
            <numerusform>it holds %n channel in no colour space that a collection can show</numerusform>
            <numerusform>it holds %n channels in no colour space that a collection can show</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>a spectral image of %n bands</source>
        <comment>What a refused file is</comment>
        <translation>
            <numerusform>a spectral image of %n band</numerusform>
            <numerusform>a spectral image of %n bands</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>an image of %n colour channels</source>
        <comment>What a refused file is</comment>
        <translation>
            <numerusform>an image of %n colour channel</numerusform>
            <numerusform>an image of %n colour channels</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>spectral images of %n bands</source>
        <comment>What a collection holds</comment>
        <translation>
            <numerusform>spectral images of %n band</numerusform>
            <numerusform>spectral images of %n bands</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>images of %n colour channels</source>
        <comment>What a collection holds</comment>
        <translation>
            <numerusform>images of %n colour channel</numerusform>
            <numerusform>images of %n colour channels</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>a PDF document of %n separations</source>
        <comment>What a refused file is</comment>
        <translation>
            <numerusform>a PDF document of %n separation</numerusform>
            <numerusform>a PDF document of %n separations</numerusform>
        </translation>
    </message>
    <message>
        <source>a measurement chart of grey values</source>
        <comment>What a refused file is</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a measurement chart of RGB values</source>
        <comment>What a refused file is</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a measurement chart of CMYK values</source>
        <comment>What a refused file is</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a measurement chart of Lab values, drawn from its measured columns (Lab or XYZ), not from device values beside them</source>
        <comment>What a refused file is</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>a measurement chart of spectra in %n bands, drawn from its spectral columns, not from device values beside them</source>
        <comment>What a refused file is</comment>
        <translation>
            <numerusform>a measurement chart of spectra in %n band</numerusform>
            <numerusform>a measurement chart of spectra in %n bands</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>a measurement chart of %n colour channels</source>
        <comment>What a refused file is</comment>
        <translation>
            <numerusform>a measurement chart of %n colour channel</numerusform>
            <numerusform>a measurement chart of %n colour channels</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>PDF documents of %n separations</source>
        <comment>What a collection holds</comment>
        <translation>
            <numerusform>PDF documents of %n separation</numerusform>
            <numerusform>PDF documents of %n separations</numerusform>
        </translation>
    </message>
    <message>
        <source>measurement charts of grey values</source>
        <comment>What a collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>measurement charts of RGB values</source>
        <comment>What a collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>measurement charts of CMYK values</source>
        <comment>What a collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>measurement charts of Lab values</source>
        <comment>What a collection holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>measurement charts of spectra in %n bands</source>
        <comment>What a collection holds</comment>
        <translation>
            <numerusform>measurement charts of spectra in %n band</numerusform>
            <numerusform>measurement charts of spectra in %n bands</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>measurement charts of %n colour channels</source>
        <comment>What a collection holds</comment>
        <translation>
            <numerusform>measurement charts of %n colour channel</numerusform>
            <numerusform>measurement charts of %n colour channels</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ImageMatcher</name>
    <message>
        <source>%1: %2.</source>
        <comment>A file that could not be opened: its name and the reason</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open image %1:
%2.</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Cannot open %n image files:</source>
        <comment>Error message dialog text</comment>
        <translation>
            <numerusform>Cannot open %n image file:</numerusform>
            <numerusform>Cannot open %n image files:</numerusform>
        </translation>
    </message>
    <message>
        <source>Error</source>
        <comment>Error message dialog title</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file does not exist</source>
        <comment>Reason a file could not be opened</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Infos</source>
        <comment>Window title</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose image file to save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image files (*.tif *.tiff)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot overwrite source image file!</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no image to export.</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An export of this image is still running.</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No application Quorvel Pellam - specify it in Preferences dialog, please!</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot start application - correct it in Preferences dialog, please!</source>
        <comment>Error message dialog text</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose image file to open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image File:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;none&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5000 K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Illuminant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Illuminant:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;none&gt;</source>
        <comment>missing embedded profile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;not used: %1&gt;</source>
        <comment>refused embedded profile</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;none: %1&gt;</source>
        <comment>missing embedded profile; %1 says why</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;not used: %1&gt;</source>
        <comment>refused light file</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exported to %1</source>
        <comment>Where the export was written</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export cancelled; %1 was not written.</source>
        <comment>Export end</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export failed; %1 was not written.</source>
        <comment>Export end</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file will hold 16-bit CIELab without a colour profile: the output profile is not active. Tick &quot;is active&quot; beside the output profile in the collection window to export into it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporting to %1 ...</source>
        <comment>Export running</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>... and %n more, listed in the details.</source>
        <comment>Error message dialog text: the files that failed beyond those listed</comment>
        <translation>
            <numerusform>... and %n more, listed in the details.</numerusform>
            <numerusform>... and %n more, listed in the details.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ImageProfileDialog</name>
    <message>
        <source>Choose Image Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.: Choose Profile Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Embedded / Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera DCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monochrome Camera DCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Camera-/Scanner-ICC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB Color Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CMYK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multi Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectral</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L*a*b* Color Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2.: Choose Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Quorvel profiles, only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Priv.Dat.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3.: Choose Color Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5000 K</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2.: Choose Illuminant</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ImageViewer</name>
    <message>
        <source>Choose an Image, please!</source>
        <comment>Placeholder for image in viewer</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_LoadImageWorker</name>
    <message>
        <source>the chart description cannot be read: %1</source>
        <comment>Reason a file could not be opened</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is larger than a chart description can be (%1 MB)</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is not enough memory to read the file</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds more than %1 records</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds no spectrum with its wavelengths: it is no chart description</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a record&apos;s wavelengths run beyond what a spectrum can hold</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>record %1</source>
        <comment>A record of a chart description, by its number</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>record %1 (%2)</source>
        <comment>A record of a chart description, by its number and name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds %2 values where its REFLPOINTS gives %3</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds &quot;%2&quot; as its value %3, which is no number</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: its wavelengths run beyond what a spectrum can hold</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has %2 points (its REFLPOINTS), more than the %3 a record can have</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 comes before its %2, so its wavelengths are unknown</source>
        <comment>Reason a chart description could not be read; %2 names the missing keys (REFLPOINTS, REFLLOW, REFLINTERVAL)</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 on line %2 is &quot;%3&quot;, which is no whole number from 1 up</source>
        <comment>Reason a chart description could not be read; %1 is a key such as STD_REFLINTERVAL</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its measurements cannot be written into %1</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Picture clips reflectance in %1 of %2 patches: %3; furthest %4, %5 % at %6 nm</source>
        <comment>A chart&apos;s patches whose reflectance lies beyond what its picture holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectral values read as percent (some lie above 2)</source>
        <comment>How a chart&apos;s spectral values were taken where its file does not say</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spectral values read as fractions of 1 (none lies above 2)</source>
        <comment>How a chart&apos;s spectral values were taken where its file does not say</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Picture clips Lab in %1 of %2 patches: %3; furthest %4, %5 %6</source>
        <comment>A chart&apos;s patches whose Lab lies beyond what its picture holds</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no chart picture could be made of the measurement file</source>
        <comment>Reason a file could not be opened</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the chart picture cannot be written into %1</source>
        <comment>Reason a file could not be opened</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <comment>Reason a file could not be opened</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the measurement file cannot be read: %1</source>
        <comment>Reason a file could not be opened</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has a single point (its REFLPOINTS), which is no spectrum</source>
        <comment>Reason a chart description could not be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <comment>Reason a chart description could not be read: a record, then why its wavelengths cannot be read</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 on line %2 is &quot;%3&quot;, a whole number outside 1 to %4</source>
        <comment>Reason a chart description could not be read; %1 is a key such as STD_REFLINTERVAL</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_MonitorProfileDialog</name>
    <message>
        <source>Monitor Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose Rendering Intent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monitor Profile is empty</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_OutputProfileDialog</name>
    <message>
        <source>Choose Output Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.: Choose Profile Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB Printer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CMYK Printer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MultiChannel Printer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CMYK/MultiChannel + Spots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spots only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2a.: Choose Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Quorvel profiles, only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2b.: Choose Rendering Intent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2c.: Choose Spot List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;none&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2d.: Choose Spots for Color Channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>M:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>K:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>11:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>13:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>14:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2e.: Choose Spot&apos;s Opacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset to:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>orig</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 2:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 3:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 4:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 5:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 6:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 7:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 8:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 9:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 10:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 11:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 12:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 13:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 14:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 15:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 16:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: no spot list could be read. Spot colours need one: put a spot list file into %2 and choose it with &quot;...&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_PreferencesDialog</name>
    <message>
        <source>Preferences Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Quorvel profiles, only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorvel Pellam:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;unspecified&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot List:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default DCP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default RGB:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default CMYK:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default MultiCh:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gamut Warning:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Picker Area:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raw Cache:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup Oldest (now %1 MByte used)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear ALL Conversions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>German</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>French</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Italian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Russian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;unspecified&gt;</source>
        <comment>Path to Quorvel Pellam application</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose application Quorvel Pellam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applications (*)</source>
        <comment>File dialog filter</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose Gamut Warning Color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear Raw Conversion Cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to remove ALL cached raw conversions?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ProfileInUse</name>
    <message>
        <source>%1 (assumed: the file names no colour space)</source>
        <comment>A profile in use; %1 is its name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no default profile for grey images</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>no default profile for images of %n channel(s)</source>
        <translation>
            <numerusform>no default profile for images of %n channel</numerusform>
            <numerusform>no default profile for images of %n channels</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 (the collection&apos;s image profile, in place of the file&apos;s own)</source>
        <comment>A profile in use; %1 is its name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Made for %1, used for a %2 raw</source>
        <comment>A camera profile in use; %1 and %2 are cameras</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ProfilePrivateDataDialog</name>
    <message>
        <source>Profile Private Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save &apos;%1&apos; tag into Text File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot save the &apos;%1&apos; tag to &apos;%2&apos;: %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ProfileViewWindow</name>
    <message>
        <source>Profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100 %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mapped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hidden</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>flat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>transparent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wireframe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monitor Profile</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_ProgramLog</name>
    <message>
        <source>no place for it is known</source>
        <comment>Why the program keeps no log</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its folder &apos;%1&apos; cannot be opened: %2</source>
        <comment>Why the program keeps no log</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no regular file</source>
        <comment>Why the program keeps no log</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is a link, and it cannot be moved aside: %2</source>
        <comment>Why the program keeps no log</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a file of this user&apos;s own, and it cannot be moved aside</source>
        <comment>Why the program keeps no log</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be written: %2</source>
        <comment>Why the program keeps no log</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This run keeps no log of the hot folders: %1.</source>
        <comment>Why the program keeps no log</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_SaveFileDialog</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <comment>Save dialog question</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a folder: a file cannot be saved in its place.
Please choose another name.</source>
        <comment>Save dialog message</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_SpotListDialog</name>
    <message>
        <source>Choose Spot List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot List:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Append...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export All...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset to:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>orig</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 2:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 3:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 4:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 5:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 6:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 7:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 8:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 9:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 10:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 11:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 12:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 13:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 14:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 15:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot 16:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot List files (*.CIE)</source>
        <comment>File dialog filter</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose Spot List(s) to import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose Spot List to import</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot import Spot List &apos;%1&apos; because it is already present!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose Spot List to append</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose file name for Export of Single Spot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose file name for Export of All Spots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its tint ramps carry no spectra that a spot can be made of</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds no tint ramp of a spot (patches labelled PAPER_, GREY_ or BLACK_)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot import Spot List &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its text cannot be put in a temporary file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the tint model of a spot cannot be worked out from its tint ramp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no temporary folder can be made: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file cannot be written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its spots cannot be read together with those of the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot append Spot List &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Spot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot change Spot List &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exported to %1</source>
        <comment>Where the export was written</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export failed; %1 was not written.</source>
        <comment>Export end</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot export to &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file cannot be read whole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <comment>The built-in spot list</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot change Spot List &apos;%1&apos;: no copy of it can be kept for Cancel to put back: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot restore Spot List &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The dialog stays open: Cancel tries again, OK keeps the changes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The built-in list takes no further spots: import a list, or choose one, first.</source>
        <comment>Tooltip of the disabled Append button</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot List &apos;%1&apos; cannot be read, so nothing can be appended to it: import a list, or choose another, first.</source>
        <comment>Tooltip of the disabled Append button</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot List &apos;%1&apos; shows no spots, so nothing can be appended to it: import a list, or choose another, first.</source>
        <comment>Tooltip of the disabled Append button</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot List &apos;%1&apos; shows no spots, so there are none to export: import a list, or choose another, first.</source>
        <comment>Tooltip of the disabled Export All button</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot List &apos;%1&apos; shows no spots: %2</source>
        <comment>%2 says why</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The built-in list is not installed, so there are no spots to export: import a list, or choose one, first.</source>
        <comment>Tooltip of the disabled Export All button</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spot List &apos;%1&apos; cannot be read, so there are no spots to export: import a list, or choose another, first.</source>
        <comment>Tooltip of the disabled Export All button</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its spectra have more bands than a measurement file can hold beside a spot&apos;s name and tint label: it may name %1 columns in all</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_WorkProfileDialog</name>
    <message>
        <source>Choose Work Space Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.: Choose Profile Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB Color Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L*a*b* Color Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2a.: Choose Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Quorvel profiles, only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2b.: Choose Rendering Intent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3.: Choose Data Depth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16 Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>auto</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TiffExifTrim</name>
    <message>
        <source>the file is too short to be a TIFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is not a TIFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is not a classic TIFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the first directory of the file lies beyond its end</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the Exif directory of the file lies beyond its end</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file could not be written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Qv_Tarvik_Xml</name>
    <message>
        <source>the image count reads %1, but the list holds %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the image type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the colour temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the illuminant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the observer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the rendering intent of the illuminant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the rendering intent of the working space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the rendering intent of the output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the rendering intent of the monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the output type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the bit depth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the use of the working space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the use of the output profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 names %2, which does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the image profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the working-space profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the output profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos;, which the set-up does not offer: %3 is used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos; beside the table light %3, which the set-up does not offer: %3 is used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the light file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos; (%3), which the set-up does not offer: %4 is used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the use of one set-up for all images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos;, which the set-up does not offer: %3 is used, under the observer kept, %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 reads &apos;%2&apos; (%3), which the set-up does not offer: %4 is used, under the observer kept, %5</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SplineDisplayerWidget</name>
    <message>
        <source>No point was added at x %1: the point at x %2 lies closer than %3 in x. Drag that point to change the curve there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The point at x %1 stays: it is an end point, and a curve keeps both. Drag it to change the curve there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No point was added at x %1: it lies outside the curve&apos;s box, which runs from x %2 to %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No point was added at x %1: points go between the end points, and the first lies at x %2. Drag it to move the curve&apos;s start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No point was added at x %1: points go between the end points, and the last lies at x %2. Drag it to move the curve&apos;s end.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
