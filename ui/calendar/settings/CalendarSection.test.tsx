// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { I18nProvider } from '../../i18n';
import { defaultSettings, type Settings } from '../../model/settings';
import { CalendarSection } from './CalendarSection';

const year = new Date().getFullYear();
const publicAR = [
  { date: `${year}-01-01`, localName: 'Año Nuevo', name: "New Year's Day", countryCode: 'AR' },
  { date: `${year}-05-25`, localName: 'Día de la Revolución de Mayo', name: 'May Revolution', countryCode: 'AR' },
  { date: `${year}-12-25`, localName: 'Navidad', name: 'Christmas Day', countryCode: 'AR' },
];

let patches: Partial<Settings>[] = [];

function Harness({ initial }: { initial: Partial<Settings> }) {
  const [settings, setSettings] = useState<Settings>({ ...defaultSettings, ...initial });
  return (
    <I18nProvider language="es">
      <CalendarSection
        settings={settings}
        onChange={(patch) => {
          patches.push(patch);
          setSettings((s) => ({ ...s, ...patch }));
        }}
      />
    </I18nProvider>
  );
}

const group = (name: string) => screen.getByRole('region', { name });

beforeEach(() => {
  patches = [];
  localStorage.clear();
  // The home country's holidays are already cached: nothing goes to the network.
  localStorage.setItem(`pelmora.holidays.v1.AR.${year}`, JSON.stringify({ at: 1, list: publicAR }));
  localStorage.setItem(`pelmora.holidays.v1.UY.${year}`, JSON.stringify({ at: 1, list: [] }));
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => new Response('[]', { status: 500 })),
  );
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the holiday settings', () => {
  it('counts the marked days of the home country, adds and removes extra countries, and resets', () => {
    render(<Harness initial={{ calendarCountry: 'AR', calendarExtraCountries: ['AR'] }} />);
    const holidays = group('Feriados');
    expect(within(holidays).getByText('3 días marcados')).toBeTruthy();
    // The home country is never shown as extra, nor offered.
    expect(holidays.querySelector('[data-calendar-extra]')).toBeNull();
    const add = within(holidays).getByLabelText('Sumar un país') as HTMLSelectElement;
    expect([...add.options].map((o) => o.value)).not.toContain('AR');
    fireEvent.change(add, { target: { value: 'CL' } });
    fireEvent.change(add, { target: { value: 'UY' } });
    expect(patches.at(-1)).toEqual({ calendarExtraCountries: ['CL', 'UY'] });
    const chips = holidays.querySelector('[data-calendar-extra]') as HTMLElement;
    expect(
      within(chips)
        .getAllByRole('listitem')
        .map((li) => li.textContent?.replace('×', '')),
    ).toEqual(['Chile', 'Uruguay']);
    fireEvent.click(within(chips).getByLabelText('Quitar el país: Chile'));
    expect(patches.at(-1)).toEqual({ calendarExtraCountries: ['UY'] });
    // Making an extra country the home country takes it off the list.
    fireEvent.change(holidays.querySelector('[data-calendar-country]')!, { target: { value: 'UY' } });
    expect(patches.at(-1)).toEqual({ calendarCountry: 'UY', calendarExtraCountries: [] });
    expect(within(holidays).getByText('0 días marcados')).toBeTruthy();
    expect(fetch).not.toHaveBeenCalled();
    fireEvent.click(within(holidays).getByRole('button', { name: 'Quitar los países' }));
    expect(patches.at(-1)).toEqual({ calendarCountry: '', calendarExtraCountries: [], calendarHolidayTint: true, calendarHolidayMark: 'tinta' });
    expect(within(holidays).getAllByText('Ninguno').length).toBeGreaterThan(0);
    expect(within(holidays).getByText(/Fuente: Nager\.Date \(MIT\)/)).toBeTruthy();
  });

  it('asks nothing while tint and names are off: no day is marked', async () => {
    render(<Harness initial={{ calendarCountry: 'CL', calendarHolidayTint: false, calendarHolidayNames: false }} />);
    expect(within(group('Feriados')).getByText('0 días marcados')).toBeTruthy();
    await act(async () => new Promise((done) => setTimeout(done, 20)));
    expect(fetch).not.toHaveBeenCalled();
    fireEvent.click(within(group('Feriados')).getByRole('switch', { name: 'Mostrar los nombres' }));
    await act(async () => new Promise((done) => setTimeout(done, 20)));
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(String(vi.mocked(fetch).mock.calls[0][0])).toMatch(new RegExp(`/api/v3/PublicHolidays/${year}/CL$`));
  });

  it('stores the mark and the colour', () => {
    render(<Harness initial={{}} />);
    const holidays = group('Feriados');
    fireEvent.change(within(holidays).getByLabelText('Marca'), { target: { value: 'punto' } });
    expect(patches.at(-1)).toEqual({ calendarHolidayMark: 'punto' });
    fireEvent.change(within(holidays).getByLabelText('Color de los feriados'), { target: { value: '#123456' } });
    expect(patches.at(-1)).toEqual({ calendarHolidayColor: '#123456' });
  });

  it('adds, edits and removes user holidays, listed by date', () => {
    render(
      <Harness initial={{ calendarCountry: 'AR', calendarManualHolidays: [{ id: 'hol-z', date: `${year}-09-01`, name: 'Gremio', countryCode: 'AR' }] }} />,
    );
    const manual = group('Feriados propios');
    const form = manual.querySelectorAll('form');
    const adder = form[form.length - 1];
    fireEvent.change(within(adder).getByLabelText('Fecha'), { target: { value: `${year}-03-02` } });
    fireEvent.change(within(adder).getByLabelText('Nombre'), { target: { value: 'Mudanza' } });
    fireEvent.submit(adder);
    expect(patches.at(-1)?.calendarManualYear).toBe(year);
    const names = () => [...manual.querySelectorAll('[data-manual-holiday] .cal-settings__holiday-name')].map((e) => e.textContent);
    expect(names()).toEqual(['Mudanza', 'Gremio']);
    expect((within(adder).getByLabelText('Nombre') as HTMLInputElement).value).toBe('');

    fireEvent.click(within(manual).getByRole('button', { name: 'Editar: Gremio' }));
    const editor = manual.querySelector('li form') as HTMLFormElement;
    fireEvent.change(within(editor).getByLabelText('Nombre'), { target: { value: 'Gremio textil' } });
    fireEvent.submit(editor);
    expect(names()).toEqual(['Mudanza', 'Gremio textil']);
    expect(patches.at(-1)?.calendarManualHolidays?.find((h) => h.id === 'hol-z')).toEqual({
      id: 'hol-z',
      date: `${year}-09-01`,
      name: 'Gremio textil',
      countryCode: 'AR',
    });

    fireEvent.click(within(manual).getByRole('button', { name: 'Quitar: Mudanza' }));
    expect(names()).toEqual(['Gremio textil']);
    fireEvent.click(within(manual).getByRole('button', { name: 'Quitar: Gremio textil' }));
    expect(within(manual).getByText('No marcaste ningún día')).toBeTruthy();
  });

  it('refuses a user holiday without a name', () => {
    render(<Harness initial={{}} />);
    const manual = group('Feriados propios');
    const adder = manual.querySelector('form')!;
    fireEvent.change(within(adder).getByLabelText('Fecha'), { target: { value: `${year}-03-02` } });
    fireEvent.change(within(adder).getByLabelText('Nombre'), { target: { value: '   ' } });
    fireEvent.submit(adder);
    expect(patches).toEqual([]);
  });

  it('assigns holiday icons: Christmas shows the default, a pick is stored, clearing stores an empty id', async () => {
    render(<Harness initial={{ calendarCountry: 'AR', calendarHolidayIcons: true }} />);
    const icons = group('Asignar iconos');
    const christmas = icons.querySelector('[data-holiday-icon-row="AR|Christmas Day"]') as HTMLElement;
    expect(christmas.querySelector('img')?.getAttribute('data-icon-id')).toBe('system:Navidad/Santa.svg');
    expect(icons.querySelectorAll('[data-holiday-icon-row]')).toHaveLength(3);
    const newYear = icons.querySelector(`[data-holiday-icon-row="AR|New Year's Day"]`) as HTMLElement;
    expect(within(newYear).getByRole('button').textContent).toBe('Elegir');
    await act(async () => fireEvent.click(within(newYear).getByRole('button')));
    const picker = await screen.findByRole('dialog');
    expect(within(picker).getByText('Icono para Año Nuevo')).toBeTruthy();
    await act(async () => fireEvent.click(within(picker).getByRole('button', { name: 'Usar Tree' })));
    expect(patches.at(-1)).toEqual({ calendarHolidayIconMap: { "AR|New Year's Day": 'system:Navidad/Tree.svg' } });
    expect(within(newYear).getByRole('button').textContent).toBe('Cambiar');

    await act(async () => fireEvent.click(within(christmas).getByRole('button')));
    await act(async () => fireEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Quitar el icono' })));
    expect(patches.at(-1)?.calendarHolidayIconMap).toEqual({ "AR|New Year's Day": 'system:Navidad/Tree.svg', 'AR|Christmas Day': '' });
    expect(christmas.querySelector('img')).toBeNull();
  });

  it('keeps the holiday icons switch off until a country is chosen', () => {
    render(<Harness initial={{}} />);
    expect((screen.getByRole('switch', { name: 'Iconos de feriados' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByRole('region', { name: 'Asignar iconos' })).toBeNull();
  });

  it('carries the four marks the tour points at', () => {
    render(<Harness initial={{}} />);
    expect(document.querySelector('select[data-calendar-country]')).toBeTruthy();
    expect(document.querySelector('[data-calendar-holidays] [role="switch"]')?.getAttribute('aria-label')).toBe('Teñir los feriados');
    expect(document.querySelector('[data-weather-toggle] [role="switch"]')).toBeTruthy();
    expect(document.querySelector('button[data-icon-folder-pick]')).toBeTruthy();
  });
});

describe('paper, week and importance', () => {
  it('stores the paper, the first weekday and the weekend tints', () => {
    render(<Harness initial={{}} />);
    const paper = group('Papel');
    fireEvent.click(paper.querySelector('input[value="tinta"]')!);
    expect(patches.at(-1)).toEqual({ calendarStyle: 'tinta' });
    expect((paper.querySelector('input[value="tinta"]') as HTMLInputElement).checked).toBe(true);
    const week = within(paper).getByLabelText('La semana empieza') as HTMLSelectElement;
    expect([...week.options].map((o) => o.textContent)).toEqual(['lunes', 'martes', 'miércoles', 'jueves', 'viernes', 'sábado', 'domingo']);
    fireEvent.change(week, { target: { value: '0' } });
    expect(patches.at(-1)).toEqual({ calendarWeekStart: 0 });
    const weekend = group('Fin de semana');
    fireEvent.click(within(weekend).getByRole('switch', { name: 'Sábado' }));
    expect(patches.at(-1)).toEqual({ calendarSaturdayTint: true });
    fireEvent.change(within(weekend).getByLabelText('Color del domingo'), { target: { value: '#112233' } });
    expect(patches.at(-1)).toEqual({ calendarSundayColor: '#112233' });
  });

  it('stores one colour per importance, shows it in the sample, and goes back to the factory colours', () => {
    render(<Harness initial={{}} />);
    const importance = group('Importancia');
    const urgent = within(importance).getByLabelText('Urgente') as HTMLInputElement;
    expect(urgent.value).toBe('#c7362f');
    fireEvent.change(urgent, { target: { value: '#00aa00' } });
    expect(patches.at(-1)).toEqual({ calendarImportanceColors: { urgent: '#00aa00' } });
    const bar = importance.querySelector('[data-importance="urgent"]') as HTMLElement;
    expect(bar.style.borderLeftColor).toBe('rgb(0, 170, 0)');
    fireEvent.click(within(importance).getByRole('button', { name: 'Colores de fábrica' }));
    expect(patches.at(-1)).toEqual({ calendarImportanceColors: {} });
    expect((within(importance).getByLabelText('Urgente') as HTMLInputElement).value).toBe('#c7362f');
  });
});

describe('the weather place', () => {
  it('asks for a country while none is chosen, and shows a place stored by its older name as the region it became', () => {
    const { unmount } = render(<Harness initial={{}} />);
    const weather = group('Clima');
    const country = within(weather).getByRole('combobox', { name: 'País' }) as HTMLSelectElement;
    expect(country.selectedOptions[0].textContent).toBe('Elegí un país');
    unmount();
    render(<Harness initial={{ weatherEnabled: true, weatherCountry: 'ES', weatherPlace: 'Catalonia' }} />);
    const place = within(group('Clima')).getByRole('combobox', { name: 'Lugar' }) as HTMLSelectElement;
    expect(place.value).toBe('Barcelona');
    fireEvent.change(within(group('Clima')).getByRole('combobox', { name: 'País' }), { target: { value: 'GR' } });
    expect(patches.at(-1)).toEqual({ weatherCountry: 'GR', weatherPlace: '' });
    expect([...(within(group('Clima')).getByRole('combobox', { name: 'Lugar' }) as HTMLSelectElement).options]).toHaveLength(76);
  });
});
