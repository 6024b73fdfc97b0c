// @vitest-environment jsdom
import { act, fireEvent, screen } from '@testing-library/react';
import { renderViews } from '../../components/renderViews';
import { mailboxWith } from '../../model/testkit';
import { useCalendarWanted } from '../calendarIntent';
import { AppSpine } from './Spine';

function Wanted() {
  return <output data-wanted>{String(useCalendarWanted())}</output>;
}

describe('AppSpine', () => {
  it('wakes the calendar drawn ahead only when the pointer reaches the calendar’s entry', () => {
    renderViews(
      <>
        <AppSpine />
        <Wanted />
      </>,
      mailboxWith([]),
    );
    const wanted = () => document.querySelector('[data-wanted]')!.textContent;
    expect(wanted()).toBe('false');
    for (const name of ['Contactos', 'Adjuntos', 'Reglas']) act(() => void fireEvent.pointerOver(screen.getByRole('button', { name })));
    expect(wanted()).toBe('false');
    act(() => void fireEvent.pointerOver(screen.getByRole('button', { name: 'Calendario' })));
    expect(wanted()).toBe('true');
  });
});
