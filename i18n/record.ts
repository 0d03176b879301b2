<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>SDRFileWriter</name>
    <message>
        <source>Duree totale (s) :</source>
        <translation>Total duration (s):</translation>
    </message>
</context>
<context>
    <name>Mp3FileWriter</name>
    <message>
        <source>Duree totale (s):</source>
        <translation>Total duration (s):</translation>
    </message>
    <message>
        <source>Enregistrement MP3 impossible : l&apos;encodeur n&apos;a pas pu etre prepare.</source>
        <translation>MP3 recording impossible: the encoder could not be prepared.</translation>
    </message>
</context>
<context>
    <name>WaveFileWriter</name>
    <message>
        <source>Duree totale (s):</source>
        <translation>Total duration (s):</translation>
    </message>
</context>
<context>
    <name>RecordingFiles</name>
    <message>
        <source>Enregistrement impossible : le fichier %1 ne peut pas etre cree. Le dossier &quot;record&quot; doit exister dans le dossier de travail.</source>
        <translation>Recording impossible: the file %1 cannot be created. The folder &quot;record&quot; must exist in the working folder.</translation>
    </message>
    <message>
        <source>Erreur d&apos;ecriture dans %1 (disque plein ?) : l&apos;enregistrement s&apos;est arrete, le fichier contient ce qui precede.</source>
        <translation>Write error in %1 (disk full?): the recording stopped, the file holds what came before.</translation>
    </message>
    <message>
        <source>Enregistrement incomplet : %1 blocs d&apos;echantillons (environ %2 s) n&apos;ont pas pu etre ecrits a temps et manquent dans le fichier.</source>
        <translation>Incomplete recording: %1 sample blocks (about %2 s) could not be written in time and are missing from the file.</translation>
    </message>
</context>
<context>
    <name>SDRFileReader</name>
    <message>
        <source>Le fichier %1 ne peut pas etre ouvert.</source>
        <translation>The file %1 cannot be opened.</translation>
    </message>
    <message>
        <source>Le fichier %1 est tronque : la fin de l&apos;enregistrement manque.</source>
        <translation>The file %1 is cut short: the end of the recording is missing.</translation>
    </message>
    <message>
        <source>Le fichier %1 est un enregistrement de mesures, pas un enregistrement RF brut.</source>
        <translation>The file %1 is a measurement recording, not a raw RF recording.</translation>
    </message>
    <message>
        <source>Le fichier %1 contient un bloc aux valeurs impossibles (type, taille, frequence d&apos;echantillonnage ou frequence centrale).</source>
        <translation>The file %1 holds a block with impossible values (type, size, sample rate or centre frequency).</translation>
    </message>
    <message>
        <source>Le fichier %1 ne peut pas etre lu.</source>
        <translation>The file %1 cannot be read.</translation>
    </message>
    <message>
        <source>Memoire insuffisante pour lire le fichier %1.</source>
        <translation>Not enough memory to read the file %1.</translation>
    </message>
</context>
</TS>
