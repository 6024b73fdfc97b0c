// @vitest-environment jsdom
import '../app/testStoreEnv';
import { cleanup, fireEvent, screen } from '@testing-library/react';
import { renderViews } from '../components/renderViews';
import { mailboxWith, message } from '../model/testkit';
import type { Attachment } from '../model/types';
import { ThreatsPage } from './ThreatsPage';
import { threatGroups } from './threats';

afterEach(cleanup);

const flagged = (id: string, at: string | undefined): Attachment => ({
  id,
  name: `${id}.exe`,
  mime: '',
  size: 1,
  kind: 'other',
  scan: { level: 'threat', engine: 'clamav', threat: `T-${id}`, at: at ?? '' },
});
const clean = (id: string): Attachment => ({
  id,
  name: `${id}.pdf`,
  mime: '',
  size: 1,
  kind: 'pdf',
  scan: { level: 'clean', engine: 'amsi', at: '2026-03-18T10:00:00.000Z' },
});

const mailbox = mailboxWith([
  message('m-old', { date: '2026-03-01T10:00:00.000Z', attachments: [flagged('a1', '2026-03-10T10:00:00.000Z'), flagged('a2', '2026-03-12T10:00:00.000Z')] }),
  message('m-new', { date: '2026-03-02T10:00:00.000Z', attachments: [flagged('b1', '2026-03-11T10:00:00.000Z'), clean('b2')] }),
  message('m-dated', { date: '2026-03-15T10:00:00.000Z', attachments: [flagged('c1', undefined)] }),
  message('m-tie', { date: '2026-03-15T10:00:00.000Z', attachments: [flagged('d1', '2026-03-15T10:00:00.000Z')] }),
  message('m-none', { attachments: [clean('e1')] }),
]);

describe('the threats page', () => {
  it('groups by message, newest flag first; an entry without a time takes its message date; ties by id', () => {
    const groups = threatGroups(mailbox);
    expect(groups.map((g) => [g.message.id, g.entries.map((e) => e.attachment.id)])).toEqual([
      ['m-dated', ['c1']],
      ['m-tie', ['d1']],
      ['m-old', ['a2', 'a1']],
      ['m-new', ['b1']],
    ]);
  });

  it('lists a message once however many of its files were flagged, counts them, and opens the message', () => {
    const open = vi.fn();
    const setPage = vi.fn();
    renderViews(<ThreatsPage />, mailbox, { open, setPage });
    expect(screen.getByText('4 correos · 5 archivos')).toBeTruthy();
    const buttons = document.querySelectorAll('[data-threat-message]');
    expect([...buttons].map((b) => (b as HTMLElement).dataset.threatMessage)).toEqual(['m-dated', 'm-tie', 'm-old', 'm-new']);
    fireEvent.click(buttons[2]);
    expect(setPage).toHaveBeenCalledWith('mail');
    expect(open).toHaveBeenCalledWith('m-old');
  });

  it('says so when no engine flagged anything', () => {
    renderViews(<ThreatsPage />, mailboxWith([message('m', { attachments: [clean('x')] })]));
    expect(screen.getByText('Ningún motor marcó nada')).toBeTruthy();
  });
});
