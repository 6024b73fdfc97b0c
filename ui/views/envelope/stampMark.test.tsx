// @vitest-environment jsdom
import { cleanup } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { mailboxWith, message } from '../../model/testkit';
import type { Message, Motif, Rule, Stamp } from '../../model/types';
import { Envelope } from './Envelope';

afterEach(cleanup);

const coffee: Motif = { id: 'motif-cafe', name: 'Café', icon: 'coffee', tone: 'brass' };
const own = (id: string, motif: string, name = ''): Stamp => ({ id, name, motif, builtin: false, enabled: true });
const blockAna: Rule = {
  id: 'rule-block',
  name: 'Bloqueado · ana',
  enabled: true,
  conditions: [{ field: 'from', op: 'contains', value: 'ana@' }],
  actions: [{ kind: 'block-remote' }],
};
const threat = {
  id: 'a',
  name: 'a.exe',
  mime: 'application/x-msdownload',
  size: 1,
  kind: 'other' as const,
  scan: { level: 'threat' as const, engine: 'api' as const, at: 'x' },
};

function stampsOn(m: Message, over: { stamps?: Stamp[]; motifs?: Motif[]; rules?: Rule[] } = {}) {
  const base = mailboxWith([m]);
  const mailbox = { ...base, stamps: [...base.stamps, ...(over.stamps ?? [])], motifs: over.motifs ?? [], rules: over.rules ?? [] };
  const { container } = renderViews(<Envelope message={m} open={false} onToggle={() => {}} />, mailbox);
  return [...container.querySelectorAll<HTMLElement>('.env__stamps .stamp')].map((el) => ({
    icon: el.querySelector('svg')?.getAttribute('class'),
    tint: el.style.color,
    name: el.textContent,
    title: el.title,
  }));
}

describe('stamps printed on an envelope', () => {
  it.each([
    [
      'a user motif, in its own icon and tone, named after it',
      message('m', { stamps: ['stamp-x'] }),
      { stamps: [own('stamp-x', 'motif-cafe')], motifs: [coffee] },
      [{ icon: 'coffee', tint: 'var(--brass)', name: 'CAFÉ', title: 'Café' }],
    ],
    [
      'a stamp whose motif was deleted, as the tag in ink under the motif id',
      message('m', { stamps: ['stamp-x'] }),
      { stamps: [own('stamp-x', 'motif-gone')] },
      [{ icon: 'tag', tint: 'var(--paper-ink)', name: 'MOTIF-GONE', title: 'motif-gone' }],
    ],
    [
      'a named stamp, under its own name',
      message('m', { stamps: ['stamp-x'] }),
      { stamps: [own('stamp-x', 'motif-cafe', 'Pausa')], motifs: [coffee] },
      [{ icon: 'coffee', tint: 'var(--brass)', name: 'PAUSA', title: 'Pausa' }],
    ],
    [
      'the blocked stamp through a rule',
      message('m'),
      { rules: [blockAna] },
      [{ icon: 'lock', tint: 'var(--wax-deep)', name: 'BLOQUEADO', title: 'Bloqueado' }],
    ],
    [
      'the threat stamp before a user stamp',
      message('m', { stamps: ['stamp-x'], attachments: [threat] }),
      { stamps: [own('stamp-x', 'motif-cafe')], motifs: [coffee] },
      [
        { icon: 'shield', tint: 'var(--wax-deep)', name: 'AMENAZA', title: 'Amenaza' },
        { icon: 'coffee', tint: 'var(--brass)', name: 'CAFÉ', title: 'Café' },
      ],
    ],
  ])('%s', (_, m, over, expected) => {
    const drawn = stampsOn(m, over);
    expect(drawn.map((s) => ({ ...s, icon: /lucide-([a-z-]+)/.exec(s.icon ?? '')?.[1] }))).toEqual(expected);
  });

  it('prints at most two stamps, the built-in motifs first', () => {
    const m = message('m', { stamps: ['stamp-x', 'stamp-spam'], isNewsletter: true });
    const drawn = stampsOn(m, { stamps: [own('stamp-x', 'motif-cafe')], motifs: [coffee] });
    expect(drawn.map((s) => s.title)).toEqual(['Spam', 'Propaganda']);
  });
});
