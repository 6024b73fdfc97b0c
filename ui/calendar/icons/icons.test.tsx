// @vitest-environment jsdom
import { act, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { folderIcons, folderNameOf, systemIcons } from './catalogue';
import { IconImage, IconProvider, useIcons } from './IconProvider';

const b64 = (text: string) => btoa(text);

describe('the catalogue', () => {
  it('the built-in set is sorted by name with ids under system:Navidad/', () => {
    expect(systemIcons.map((i) => i.id)).toEqual([
      'system:Navidad/CatChristmas.svg',
      'system:Navidad/Ginger.svg',
      'system:Navidad/Reno.svg',
      'system:Navidad/Santa.svg',
      'system:Navidad/Tree.svg',
    ]);
    for (const icon of systemIcons) expect(atob(icon.url.replace('data:image/svg+xml;base64,', ''))).toMatch(/^<svg .*<\/svg>$/);
  });

  it('folder files become icons named by their last segment; backslashes turn into slashes', () => {
    expect(folderIcons([{ relative: 'fiestas\\Año.SVG', dataBase64: b64('<svg/>') }])).toEqual([
      { id: 'folder:fiestas/Año.SVG', name: 'Año', source: 'folder', url: `data:image/svg+xml;base64,${b64('<svg/>')}` },
    ]);
  });

  it('data that is not plain base64 never enters a data URL', () => {
    expect(folderIcons([{ relative: 'x.svg', dataBase64: 'AAAA"><script>' }])).toEqual([]);
  });

  it.each([
    ['/home/ana/Iconos/', 'Iconos'],
    ['C:\\Users\\ana\\Fiestas\\\\', 'Fiestas'],
    ['', ''],
  ])('the folder name of %s is %s', (path, name) => expect(folderNameOf(path)).toBe(name));
});

function Probe() {
  const icons = useIcons();
  return (
    <output data-testid="state">{JSON.stringify({ n: icons.folder.length, error: icons.folderError, loading: icons.loading, name: icons.folderName })}</output>
  );
}

describe('IconProvider', () => {
  it('keeps only the answer for the folder still chosen, and reports a failed scan', async () => {
    const pending = new Map<string, (files: { relative: string; dataBase64: string }[] | null) => void>();
    const scan = (folder: string) => new Promise<{ relative: string; dataBase64: string }[] | null>((done) => pending.set(folder, done));
    const view = render(
      <IconProvider folderPath="/a" scanFolder={scan}>
        <Probe />
        <IconImage id="folder:b.svg" size={24} />
      </IconProvider>,
    );
    const state = () => JSON.parse(view.getByTestId('state').textContent!);
    expect(state()).toMatchObject({ loading: true, name: 'a' });
    view.rerender(
      <IconProvider folderPath="/b" scanFolder={scan}>
        <Probe />
        <IconImage id="folder:b.svg" size={24} />
      </IconProvider>,
    );
    await act(async () => pending.get('/b')!([{ relative: 'b.svg', dataBase64: b64('<svg/>') }]));
    await act(async () =>
      pending.get('/a')!([
        { relative: 'a1.svg', dataBase64: '' },
        { relative: 'a2.svg', dataBase64: '' },
      ]),
    );
    expect(state()).toMatchObject({ n: 1, error: false, loading: false });
    expect(view.container.querySelector('img')?.getAttribute('title')).toBe('b');

    view.rerender(
      <IconProvider folderPath="/gone" scanFolder={scan}>
        <Probe />
      </IconProvider>,
    );
    await act(async () => pending.get('/gone')!(null));
    expect(state()).toMatchObject({ n: 0, error: true });
  });

  it('does not scan in windows that never show the calendar', () => {
    let asked = 0;
    const view = render(
      <IconProvider folderPath="/a" scan={false} scanFolder={async () => (asked++, [])}>
        <Probe />
      </IconProvider>,
    );
    expect(asked).toBe(0);
    expect(JSON.parse(view.getByTestId('state').textContent!)).toMatchObject({ n: 0, error: false });
  });
});
