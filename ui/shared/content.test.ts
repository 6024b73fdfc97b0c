import { describe, expect, it } from 'vitest';
import { attachmentKind } from './attachmentKind';
import { countTracking, cssUrls, remoteRefs } from './remoteRefs';

describe('attachmentKind', () => {
  it.each([
    ['informe.PDF', '', 'pdf'],
    ['scan', 'application/pdf', 'pdf'],
    ['foto.heic', 'application/octet-stream', 'image'],
    ['x', ' IMAGE/PNG ', 'image'],
    ['clip.webm', '', 'video'],
    ['nota.opus', '', 'audio'],
    ['cita.ics', '', 'calendar'],
    ['invite', 'text/calendar; method=REQUEST', 'calendar'],
    ['notas.md', '', 'doc'],
    ['carta', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document', 'doc'],
    ['datos', 'text/csv', 'sheet'],
    ['charla.key', '', 'slide'],
    ['todo.tar.gz', '', 'archive'],
    ['paquete', 'application/x-7z-compressed', 'archive'],
    // The first matching row wins: a picture type beats a document extension.
    ['foto.txt', 'image/jpeg', 'image'],
    ['pdf', '', 'pdf'],
    ['programa.exe', 'application/x-msdownload', 'other'],
  ])('%s (%s) is %s', (name, type, kind) => {
    expect(attachmentKind(name, type)).toBe(kind);
  });
});

describe('remote references', () => {
  it('finds url functions and imports in CSS', () => {
    expect(cssUrls(`a{background:URL( "//x/a.png" )} @import 'https://x/s.css'; @import url(/local.css)`)).toEqual([
      '//x/a.png',
      'https://x/s.css',
      '/local.css',
    ]);
  });

  it.each([
    ['nothing', undefined, []],
    ['local and embedded pictures', '<img src="cid:a"><img src="data:image/png;base64,AA"><img src="/x.png">', []],
    [
      'a picture with a srcset, in document order',
      '<img src="https://a/1.png" srcset="https://a/2.png 2x, /3.png 3x">',
      ['https://a/1.png', 'https://a/2.png'],
    ],
    [
      'backgrounds, scripts, frames, links, media and styles',
      `<body background="//a/bg"><script src="http://a/s.js"></script><iframe src="https://a/f"></iframe><link href="https://a/c.css">` +
        `<video src="https://a/v.mp4" poster="https://a/p.jpg"></video><div style="background:url(https://a/d.png)"></div>` +
        `<style>p{background:url('https://a/e.png')}</style>`,
      ['//a/bg', 'http://a/s.js', 'https://a/f', 'https://a/c.css', 'https://a/v.mp4', 'https://a/p.jpg', 'https://a/d.png', 'https://a/e.png'],
    ],
    ['the same picture twice counts twice', '<img src=" https://a/t.gif "><IMG SRC="https://a/t.gif">', ['https://a/t.gif', 'https://a/t.gif']],
  ])('%s', (_, html, refs) => {
    expect(remoteRefs(html)).toEqual(refs);
    expect(countTracking(html)).toBe(refs.length);
  });
});
