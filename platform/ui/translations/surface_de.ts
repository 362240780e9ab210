<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TRichEditSurface</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Font</source>
        <translation>&amp;Schrift</translation>
    </message>
    <message>
        <source>&amp;Paragraph</source>
        <translation>&amp;Absatz</translation>
    </message>
    <message>
        <source>F&amp;ormat</source>
        <translation>For&amp;mat</translation>
    </message>
    <message>
        <source>&amp;Insert</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>&amp;Table</source>
        <translation>&amp;Tabelle</translation>
    </message>
    <message>
        <source>S&amp;ize</source>
        <translation>&amp;Größe</translation>
    </message>
    <message>
        <source>&amp;Style</source>
        <translation>S&amp;til</translation>
    </message>
    <message>
        <source>S&amp;elect</source>
        <translation>&amp;Auswählen</translation>
    </message>
    <message>
        <source>Cell Borders</source>
        <translation>Zellrahmen</translation>
    </message>
    <message>
        <source>Align Cell Contents</source>
        <translation>Zellinhalt ausrichten</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Font...</source>
        <translation>&amp;Schriftart...</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Neu</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren...</translation>
    </message>
    <message>
        <source>Page Set&amp;up...</source>
        <translation>Seite ein&amp;richten...</translation>
    </message>
    <message>
        <source>Print Pre&amp;view</source>
        <translation>&amp;Druckvorschau</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Drucken...</translation>
    </message>
    <message>
        <source>Quick Print</source>
        <translation>Schnelldruck</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>Paste &amp;Special...</source>
        <translation>Inhalte ein&amp;fügen...</translation>
    </message>
    <message>
        <source>&amp;Find...</source>
        <translation>&amp;Suchen...</translation>
    </message>
    <message>
        <source>Find &amp;Next</source>
        <translation>&amp;Weitersuchen</translation>
    </message>
    <message>
        <source>R&amp;eplace...</source>
        <translation>&amp;Ersetzen...</translation>
    </message>
    <message>
        <source>Character &amp;Case</source>
        <translation>&amp;Groß-/Kleinschreibung</translation>
    </message>
    <message>
        <source>Insert Page &amp;Break</source>
        <translation>Seiten&amp;umbruch einfügen</translation>
    </message>
    <message>
        <source>&amp;Remove Page Break</source>
        <translation>Seitenumbruch ent&amp;fernen</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Alles markieren</translation>
    </message>
    <message>
        <source>&amp;Bold</source>
        <translation>&amp;Fett</translation>
    </message>
    <message>
        <source>&amp;Italic</source>
        <translation>&amp;Kursiv</translation>
    </message>
    <message>
        <source>&amp;Underline</source>
        <translation>&amp;Unterstrichen</translation>
    </message>
    <message>
        <source>&amp;Strike Out</source>
        <translation>&amp;Durchgestrichen</translation>
    </message>
    <message>
        <source>&amp;All Capitals</source>
        <translation>&amp;Großbuchstaben</translation>
    </message>
    <message>
        <source>&amp;Overline</source>
        <translation>&amp;Überstrichen</translation>
    </message>
    <message>
        <source>&amp;Shrink Font</source>
        <translation>Schrift &amp;verkleinern</translation>
    </message>
    <message>
        <source>&amp;Grow Font</source>
        <translation>Schrift ver&amp;größern</translation>
    </message>
    <message>
        <source>Shrink Font by &amp;1 Point</source>
        <translation>Schrift um &amp;1 Punkt verkleinern</translation>
    </message>
    <message>
        <source>Grow Font by 1 &amp;Point</source>
        <translation>Schrift um 1 &amp;Punkt vergrößern</translation>
    </message>
    <message>
        <source>Text &amp;Color...</source>
        <translation>Text&amp;farbe...</translation>
    </message>
    <message>
        <source>Text Bac&amp;kground Color...</source>
        <translation>Text&amp;hintergrundfarbe...</translation>
    </message>
    <message>
        <source>&amp;Paragraph...</source>
        <translation>&amp;Absatz...</translation>
    </message>
    <message>
        <source>&amp;Borders and Background...</source>
        <translation>&amp;Rahmen und Hintergrund...</translation>
    </message>
    <message>
        <source>Align &amp;Left</source>
        <translation>&amp;Linksbündig</translation>
    </message>
    <message>
        <source>&amp;Center</source>
        <translation>&amp;Zentriert</translation>
    </message>
    <message>
        <source>Align &amp;Right</source>
        <translation>&amp;Rechtsbündig</translation>
    </message>
    <message>
        <source>&amp;Justify</source>
        <translation>&amp;Blocksatz</translation>
    </message>
    <message>
        <source>Bullets and &amp;Numbering...</source>
        <translation>Aufzählung und &amp;Nummerierung...</translation>
    </message>
    <message>
        <source>&amp;Bullets</source>
        <translation>&amp;Aufzählungszeichen</translation>
    </message>
    <message>
        <source>&amp;Numbering</source>
        <translation>&amp;Nummerierung</translation>
    </message>
    <message>
        <source>&amp;Word Wrap</source>
        <translation>&amp;Zeilenumbruch</translation>
    </message>
    <message>
        <source>&amp;Decrease Indent</source>
        <translation>Einzug &amp;verkleinern</translation>
    </message>
    <message>
        <source>&amp;Increase Indent</source>
        <translation>Einzug ver&amp;größern</translation>
    </message>
    <message>
        <source>&amp;Single Line Spacing</source>
        <translation>&amp;Einfacher Zeilenabstand</translation>
    </message>
    <message>
        <source>1.5 Lines</source>
        <translation>1,5 Zeilen</translation>
    </message>
    <message>
        <source>&amp;Double Line Spacing</source>
        <translation>&amp;Doppelter Zeilenabstand</translation>
    </message>
    <message>
        <source>Paragraph Back&amp;ground Color...</source>
        <translation>Absatz&amp;hintergrundfarbe...</translation>
    </message>
    <message>
        <source>&amp;Background...</source>
        <translation>&amp;Hintergrund...</translation>
    </message>
    <message>
        <source>Background &amp;Color...</source>
        <translation>Hintergrund&amp;farbe...</translation>
    </message>
    <message>
        <source>&amp;Spell Check...</source>
        <translation>&amp;Rechtschreibprüfung...</translation>
    </message>
    <message>
        <source>&amp;Thesaurus...</source>
        <translation>&amp;Synonymwörterbuch...</translation>
    </message>
    <message>
        <source>&amp;Fill Color...</source>
        <translation>&amp;Füllfarbe...</translation>
    </message>
    <message>
        <source>Object &amp;Properties...</source>
        <translation>Objekt&amp;eigenschaften...</translation>
    </message>
    <message>
        <source>&amp;File...</source>
        <translation>&amp;Datei...</translation>
    </message>
    <message>
        <source>&amp;Picture...</source>
        <translation>&amp;Bild...</translation>
    </message>
    <message>
        <source>&amp;Horizontal Line</source>
        <translation>&amp;Horizontale Linie</translation>
    </message>
    <message>
        <source>Hypertext &amp;Link...</source>
        <translation>Hyper&amp;link...</translation>
    </message>
    <message>
        <source>&amp;Symbol...</source>
        <translation>&amp;Sonderzeichen...</translation>
    </message>
    <message>
        <source>&amp;Insert Table...</source>
        <translation>Tabelle &amp;einfügen...</translation>
    </message>
    <message>
        <source>Insert Column &amp;Left</source>
        <translation>Spalte &amp;links einfügen</translation>
    </message>
    <message>
        <source>Insert Column &amp;Right</source>
        <translation>Spalte &amp;rechts einfügen</translation>
    </message>
    <message>
        <source>Insert Row &amp;Above</source>
        <translation>Zeile &amp;oberhalb einfügen</translation>
    </message>
    <message>
        <source>Insert Row &amp;Below</source>
        <translation>Zeile &amp;unterhalb einfügen</translation>
    </message>
    <message>
        <source>Delete R&amp;ows</source>
        <translation>&amp;Zeilen löschen</translation>
    </message>
    <message>
        <source>Delete Col&amp;umns</source>
        <translation>&amp;Spalten löschen</translation>
    </message>
    <message>
        <source>Delete &amp;Table</source>
        <translation>&amp;Tabelle löschen</translation>
    </message>
    <message>
        <source>&amp;Columns</source>
        <translation>&amp;Spalten</translation>
    </message>
    <message>
        <source>&amp;Rows</source>
        <translation>&amp;Zeilen</translation>
    </message>
    <message>
        <source>C&amp;ell</source>
        <translation>Z&amp;elle</translation>
    </message>
    <message>
        <source>&amp;Top</source>
        <translation>&amp;Oben</translation>
    </message>
    <message>
        <source>&amp;Middle</source>
        <translation>&amp;Mitte</translation>
    </message>
    <message>
        <source>&amp;Bottom</source>
        <translation>&amp;Unten</translation>
    </message>
    <message>
        <source>&amp;Default</source>
        <translation>&amp;Standard</translation>
    </message>
    <message>
        <source>&amp;Left Border</source>
        <translation>&amp;Linker Rahmen</translation>
    </message>
    <message>
        <source>&amp;Top Border</source>
        <translation>&amp;Oberer Rahmen</translation>
    </message>
    <message>
        <source>&amp;Right Border</source>
        <translation>&amp;Rechter Rahmen</translation>
    </message>
    <message>
        <source>&amp;Bottom Border</source>
        <translation>&amp;Unterer Rahmen</translation>
    </message>
    <message>
        <source>&amp;All Borders</source>
        <translation>&amp;Alle Rahmen</translation>
    </message>
    <message>
        <source>&amp;No Borders</source>
        <translation>&amp;Kein Rahmen</translation>
    </message>
    <message>
        <source>&amp;Split Cells...</source>
        <translation>Zellen &amp;teilen...</translation>
    </message>
    <message>
        <source>&amp;Merge Cells</source>
        <translation>Zellen &amp;verbinden</translation>
    </message>
    <message>
        <source>Show &amp;Grid Lines</source>
        <translation>&amp;Gitternetzlinien anzeigen</translation>
    </message>
    <message>
        <source>Table &amp;Properties...</source>
        <translation>Tabellen&amp;eigenschaften...</translation>
    </message>
    <message>
        <source>Nonprinting Characters</source>
        <translation>Steuerzeichen</translation>
    </message>
    <message>
        <source>Thesaurus</source>
        <translation>Synonymwörterbuch</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>(no suggestions)</source>
        <translation>(keine Vorschläge)</translation>
    </message>
</context>
<context>
    <name>plat::TSpellDialog</name>
    <message>
        <source>Spell Check</source>
        <translation>Rechtschreibprüfung</translation>
    </message>
    <message>
        <source>&amp;Not in Dictionary:</source>
        <translation>&amp;Nicht im Wörterbuch:</translation>
    </message>
    <message>
        <source>C&amp;hange To:</source>
        <translation>Ä&amp;ndern in:</translation>
    </message>
    <message>
        <source>Suggestio&amp;ns:</source>
        <translation>&amp;Vorschläge:</translation>
    </message>
    <message>
        <source>&amp;Ignore</source>
        <translation>&amp;Ignorieren</translation>
    </message>
    <message>
        <source>I&amp;gnore All</source>
        <translation>Alle i&amp;gnorieren</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>Ä&amp;ndern</translation>
    </message>
    <message>
        <source>A&amp;uto-correct</source>
        <translation>A&amp;utokorrektur</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The spelling check is complete.</source>
        <translation>Die Rechtschreibprüfung ist abgeschlossen.</translation>
    </message>
</context>
<context>
    <name>plat::TLanguageDialog</name>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>&amp;Choose the interface language:</source>
        <translation>&amp;Sprache der Oberfläche wählen:</translation>
    </message>
</context>
<context>
    <name>plat::TRuler</name>
    <message>
        <source>First Line Indent</source>
        <translation>Einzug erste Zeile</translation>
    </message>
    <message>
        <source>Left Indent</source>
        <translation>Linker Einzug</translation>
    </message>
    <message>
        <source>Right Indent</source>
        <translation>Rechter Einzug</translation>
    </message>
    <message>
        <source>Tab Stop</source>
        <translation>Tabstopp</translation>
    </message>
</context>
<context>
    <name>TThesaurus</name>
    <message>
        <source>adjective</source>
        <translation>Adjektiv</translation>
    </message>
    <message>
        <source>adverb</source>
        <translation>Adverb</translation>
    </message>
    <message>
        <source>noun</source>
        <translation>Substantiv</translation>
    </message>
    <message>
        <source>verb</source>
        <translation>Verb</translation>
    </message>
    <message>
        <source>broader term</source>
        <translation>Oberbegriff</translation>
    </message>
    <message>
        <source>similar</source>
        <translation>ähnlich</translation>
    </message>
    <message>
        <source>related</source>
        <translation>verwandt</translation>
    </message>
    <message>
        <source>opposite</source>
        <translation>Gegenteil</translation>
    </message>
</context>
</TS>
