// @vitest-environment jsdom
// The import's answer reaches the page in parts made while the files are read.
import { mailImportPick } from './commands';
import { installShell, win, type Posted } from '../bridge/testShell';
import type { FileImport } from './types';

/** A shell that streams `envelope` cut at `cuts`, then ends it, or fails with `failure` after the last part. */
function installStreamingShell(envelope: string, cuts: number[], failure?: string): Posted[] {
  const bounds = [0, ...cuts, envelope.length];
  const parts = bounds.slice(1).map((end, i) => envelope.slice(bounds[i], end));
  return installShell(async (m) => {
    if (m.cmd !== '@reply_part') return JSON.stringify({ ok: true, stream: { id: 's7' } });
    const index = Number(m.args.index);
    if (index < parts.length) return parts[index];
    if (failure !== undefined) throw new Error(failure);
    return '';
  }, 'k-1');
}

const message = (subject: string) => ({
  messageId: `<${subject}@x.test>`,
  subject,
  from: [{ name: 'Ñandú Pérez', email: 'ana@x.test' }],
  to: [],
  cc: [],
  bcc: [],
  replyTo: [],
  date: null,
  text: `Cuerpo de ${subject} 😀 "comillas" \\ barra`,
  html: null,
  preview: '',
  attachments: [],
  inline: [],
});
const files: FileImport[] = [
  { file: 'a.mbox', messages: [message('uno'), message('dos')], problem: null },
  { file: 'b.pst', messages: [message('tres')], problem: { code: 'unreadable', detail: 'b.pst: se cayó' } },
];
const envelope = JSON.stringify({ ok: true, value: files });

describe('mailImportPick over a streamed answer', () => {
  afterEach(() => {
    delete win.__PELMORA__;
    delete win.webkit;
  });

  it('reads the same files wherever the parts are cut', async () => {
    const cuts = [[], [1], [envelope.indexOf('dos')], [envelope.indexOf('😀') + 1], [10, 11, 12, envelope.length - 1]];
    for (const at of cuts) {
      const posted = installStreamingShell(envelope, at);
      expect(await mailImportPick()).toEqual(files);
      expect(posted.slice(1).map((m) => m.args.index)).toEqual(Array.from({ length: at.length + 2 }, (_, i) => i));
    }
  });

  it('answers nothing, not the files read so far, when the answer fails part way', async () => {
    installStreamingShell(envelope.slice(0, envelope.indexOf('tres')), [envelope.indexOf('dos')], 'cancelled: la importación se detuvo');
    expect(await mailImportPick()).toBeNull();
  });
});
