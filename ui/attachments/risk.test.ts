import { classifyAttachment, extensionsOf, riskExtensionText, savedFileName, zipEntries } from './risk';

describe('classifyAttachment', () => {
  it.each([
    ['invoice.pdf.exe', 'application/octet-stream', 'danger', 'double-extension', '.pdf → .exe'],
    ['setup.exe', 'application/octet-stream', 'danger', 'executable', '.exe'],
    ['report.docm', 'application/octet-stream', 'warning', 'macro', '.docm'],
    ['notas.final.docm', '', 'warning', 'double-extension', '.final → .docm'],
    ['photo.jpg', 'image/jpeg', 'safe', 'none', '.jpg'],
    ['page.txt', 'text/html', 'warning', 'mime-mismatch', '.txt'],
    ['page.html', 'text/html', 'safe', 'none', '.html'],
    ['tool', 'application/x-msdownload', 'danger', 'executable', ''],
    ['.bashrc', 'text/plain', 'safe', 'none', '.bashrc'],
    ['archive.tar.gz', 'application/gzip', 'safe', 'none', '.gz'],
    ['run.PS1', '', 'danger', 'script', '.ps1'],
    ['Acceso.lnk', '', 'danger', 'shortcut', '.lnk'],
    ['disco.iso', '', 'danger', 'disk-image', '.iso'],
    ['C:\\fotos\\carta.pdf', 'application/pdf', 'safe', 'none', '.pdf'],
    ['dir/evil.vbs', '', 'danger', 'script', '.vbs'],
    // Judged as saved: trailing blanks and dots go, so these are programs.
    ['factura.exe ', 'application/octet-stream', 'danger', 'executable', '.exe'],
    ['factura.exe...', 'application/pdf', 'danger', 'executable', '.exe'],
    ['factura.pdf.exe . ', 'application/pdf', 'danger', 'double-extension', '.pdf → .exe'],
    // Linux launchers and packages.
    ['editor.AppImage', '', 'danger', 'executable', '.appimage'],
    ['paquete.deb', '', 'danger', 'executable', '.deb'],
    ['paquete.rpm', '', 'danger', 'executable', '.rpm'],
    ['app.flatpakref', '', 'danger', 'executable', '.flatpakref'],
    ['app.flatpak', '', 'danger', 'executable', '.flatpak'],
    ['app.snap', '', 'danger', 'executable', '.snap'],
    ['lanzador.desktop', '', 'danger', 'shortcut', '.desktop'],
    ['datos', 'application/vnd.appimage', 'danger', 'executable', ''],
    ['datos', 'application/vnd.debian.binary-package', 'danger', 'executable', ''],
    ['datos', 'application/x-rpm', 'danger', 'executable', ''],
    ['libfoo.so', 'application/x-sharedlib', 'danger', 'executable', '.so'],
    ['programa', 'application/x-pie-executable', 'danger', 'executable', ''],
    ['instalar', 'application/x-shellscript; charset=utf-8', 'danger', 'executable', ''],
  ])('%j (%s) is %s, %s, %s', (name, mime, level, reason, text) => {
    const verdict = classifyAttachment({ name, mime });
    expect([verdict.level, verdict.reason, riskExtensionText(verdict)]).toEqual([level, reason, text]);
  });
});

describe('names', () => {
  it.each([
    ['C:\\Temp\\Informe final (v2).pdf', 'Informe final _v2_.pdf'],
    ['../../etc/passwd', 'passwd'],
    ['fotos/', 'adjunto'],
    ['año.txt', 'a_o.txt'],
    ['...', 'adjunto'],
    [' . ', 'adjunto'],
    ['. .x', '.x'],
    ['factura.exe ', 'factura.exe'],
    ['a'.repeat(300), 'a'.repeat(120)],
  ])('%j is saved as %j', (name, saved) => {
    expect(savedFileName(name)).toBe(saved);
  });

  it('lists the extensions after the first dot of the last component', () => {
    expect([extensionsOf('a/b.c/nombre'), extensionsOf('x..tar..gz'), extensionsOf('.bashrc')]).toEqual([[], ['tar', 'gz'], ['bashrc']]);
  });
});

/** A stored-only ZIP with the given entries (names and the encrypted flag), no file data. */
function zipOf(entries: { name: string; encrypted?: boolean }[]): Uint8Array {
  const encoder = new TextEncoder();
  const directory: number[] = [];
  for (const e of entries) {
    const name = encoder.encode(e.name);
    const header = new DataView(new ArrayBuffer(46));
    header.setUint32(0, 0x02014b50, true);
    header.setUint16(8, e.encrypted ? 1 : 0, true);
    header.setUint16(28, name.length, true);
    directory.push(...new Uint8Array(header.buffer), ...name);
  }
  const start = 4;
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(16, start, true);
  return new Uint8Array([0x50, 0x4b, 0x03, 0x04, ...directory, ...new Uint8Array(end.buffer)]);
}

describe('archives, when the bytes are at hand', () => {
  it('reads the entries of the central directory', () => {
    expect(zipEntries(zipOf([{ name: 'a.txt' }, { name: 'b/c.pdf', encrypted: true }]))).toEqual([
      { name: 'a.txt', encrypted: false },
      { name: 'b/c.pdf', encrypted: true },
    ]);
    expect(zipEntries(new TextEncoder().encode('PK but nothing else'))).toEqual([]);
  });

  it.each([
    [[{ name: 'docs/factura.pdf' }, { name: 'docs/factura.pdf.exe' }], 'danger', 'nested-archive', 'docs/factura.pdf.exe'],
    [[{ name: 'a.pdf', encrypted: true }, { name: 'b.exe' }], 'warning', 'encrypted-archive', undefined],
    [[{ name: 'a.pdf' }, { name: 'b.txt' }], 'safe', 'none', undefined],
  ])('a ZIP holding %j is %s (%s)', (entries, level, reason, inside) => {
    const verdict = classifyAttachment({ name: 'paquete.zip', mime: 'application/zip' }, zipOf(entries));
    expect([verdict.level, verdict.reason, verdict.inside, verdict.extension]).toEqual([level, reason, inside, 'zip']);
  });

  it('keeps the name verdict of a dangerous name whatever the bytes', () => {
    expect(classifyAttachment({ name: 'x.exe', mime: '' }, zipOf([{ name: 'a.txt' }])).reason).toBe('executable');
  });
});
