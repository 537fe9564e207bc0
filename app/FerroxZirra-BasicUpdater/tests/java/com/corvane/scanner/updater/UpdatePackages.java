package com.corvane.scanner.updater;

import com.corvane.testing.DeviceRoot;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

/** Update packages written with java.util.zip into the device root. */
final class UpdatePackages {
    private UpdatePackages() {}

    static byte[] pattern(int size, int seed) {
        byte[] data = new byte[size];
        for (int i = 0; i < size; ++i) {
            data[i] = (byte) (i * 7 + seed);
        }
        return data;
    }

    /** The rules of a package: one rule holding `condition` (may be empty) updating `entries`. */
    static byte[] metadata(String condition, String... entries) {
        return metadataTyped("Application", condition, entries);
    }

    /** As {@link #metadata}, with `applicationType` as the FileType of "app.bin". */
    static byte[] metadataTyped(String applicationType, String condition, String... entries) {
        StringBuilder xml = new StringBuilder("<?xml version=\"1.0\"?>\n<Metadata>\n"
                + "<SupportedVersion>1.0.0.0</SupportedVersion>\n<MetadataRule><Rule><Conditions>"
                + condition + "</Conditions><Actions>");
        for (String entry : entries) {
            xml.append("<Action><ConditionAction>Update</ConditionAction><ConditionActionParams>"
                    + "<string>\"" + entry + "\"</string></ConditionActionParams></Action>");
        }
        xml.append("</Actions></Rule></MetadataRule>\n<MetadataFiles>"
                + "<PackFiles><Name>upd.bin</Name><Version>2</Version><FileType>Updater</FileType>"
                + "</PackFiles><PackFiles><Name>app.bin</Name><Version>2</Version>"
                + "<FileType>" + applicationType + "</FileType></PackFiles></MetadataFiles>\n"
                + "</Metadata>\n");
        return xml.toString().getBytes(StandardCharsets.UTF_8);
    }

    /**
     * A package at devicePath: "upd.bin" (stored), "app.bin", "readme.txt" (20 bytes, named
     * by no rule) and "Metadata.xml" (deflated). Answers the file's host path.
     */
    static String write(String devicePath, byte[] updater, byte[] application, byte[] metadata) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        try (ZipOutputStream zip = new ZipOutputStream(bytes)) {
            stored(zip, "upd.bin", updater);
            deflated(zip, "app.bin", application);
            deflated(zip, "readme.txt", pattern(20, 9));
            deflated(zip, "Metadata.xml", metadata);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        Path file = DeviceRoot.path(devicePath);
        try {
            Files.createDirectories(file.getParent());
            Files.write(file, bytes.toByteArray());
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return file.toString();
    }

    private static void stored(ZipOutputStream zip, String name, byte[] data) throws IOException {
        ZipEntry entry = new ZipEntry(name);
        CRC32 crc = new CRC32();
        crc.update(data);
        entry.setMethod(ZipEntry.STORED);
        entry.setSize(data.length);
        entry.setCompressedSize(data.length);
        entry.setCrc(crc.getValue());
        zip.putNextEntry(entry);
        zip.write(data);
        zip.closeEntry();
    }

    private static void deflated(ZipOutputStream zip, String name, byte[] data) throws IOException {
        zip.putNextEntry(new ZipEntry(name));
        zip.write(data);
        zip.closeEntry();
    }
}
