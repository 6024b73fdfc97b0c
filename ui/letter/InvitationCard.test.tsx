// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { renderViews } from '../components/renderViews';
import { mailboxWith, message } from '../model/testkit';
import type { Message } from '../model/types';
import type { ViewState } from '../views/port';
import { InvitationCard } from './InvitationCard';

afterEach(cleanup);

const ics = (...extra: string[]) =>
  [
    'BEGIN:VCALENDAR',
    'BEGIN:VEVENT',
    'UID:u-1',
    'DTSTART:20260115T090000Z',
    'SUMMARY:Revisión',
    'LOCATION:Sala Norte',
    'ORGANIZER:mailto:marta@contoso.example',
    ...extra,
    'END:VEVENT',
    'END:VCALENDAR',
  ].join('\r\n');

const withFile = (text: string): Message =>
  message('m1', {
    attachments: [
      {
        id: 'm1-att-1',
        name: 'invite.ics',
        mime: 'text/calendar',
        size: 1,
        kind: 'calendar',
        file: `data:text/calendar;base64,${btoa(unescape(encodeURIComponent(text)))}`,
      },
    ],
  });

function draw(m: Message, over: Record<string, unknown>) {
  return renderViews(<InvitationCard message={m} account={null} />, mailboxWith([m]), over as Partial<ViewState>);
}

describe('the invitation card', () => {
  it('shows the invitation and answers; a stored event of another organiser asks before replacing', async () => {
    const answerInvitation = vi.fn(async (_id: string, _answer: string, options: { replace?: boolean }) => (options.replace ? 'replaced' : 'ask'));
    draw(withFile(ics()), { answerInvitation });
    expect(screen.getByTestId('letter-invite-title').textContent).toBe('Revisión');
    expect(screen.getByTestId('letter-invite').textContent).toContain('Sala Norte');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Aceptar' })));
    expect(answerInvitation).toHaveBeenLastCalledWith('m1', 'accepted', { replace: false });
    expect(screen.queryByTestId('letter-invite-sent')).toBeNull();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Reemplazar' })));
    expect(answerInvitation).toHaveBeenLastCalledWith('m1', 'accepted', { replace: true });
    expect(screen.getByTestId('letter-invite-sent').textContent).toBe('Respuesta enviada');
    expect(screen.queryByTestId('letter-invite-ask')).toBeNull();
  });

  it('offers no answers to a cancelled invitation, and draws nothing without one', () => {
    draw(withFile(ics('STATUS:CANCELLED')), { answerInvitation: vi.fn() });
    expect(screen.getByText('Evento cancelado')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Aceptar' })).toBeNull();
    cleanup();
    draw(message('m2'), {});
    expect(screen.queryByTestId('letter-invite')).toBeNull();
  });
});
