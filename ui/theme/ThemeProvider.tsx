import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from 'react';
import { useStore, type StoreApi } from 'zustand';
import { ViewStoreContext, type ViewState } from '../views/port';
import { houseVarNames, houseVars, type PaletteOverrides } from './colors';

export type Theme = 'light' | 'dark';
export const THEME_KEY = 'pelmora.theme';

const readStored = (): Theme | null => {
  try {
    const v = window.localStorage.getItem(THEME_KEY);
    return v === 'light' || v === 'dark' ? v : null;
  } catch {
    return null;
  }
};

const ThemeContext = createContext<{ theme: Theme; setProviderTheme(t: Theme): void } | null>(null);

/** Holds the window's theme as a class on the document element, remembered across windows. */
export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setTheme] = useState<Theme>(() => readStored() ?? 'dark');
  useLayoutEffect(() => {
    document.documentElement.classList.toggle('dark', theme === 'dark');
    try {
      window.localStorage.setItem(THEME_KEY, theme);
    } catch {
      /* storage may be unavailable */
    }
  }, [theme]);
  useEffect(() => {
    const onStorage = (e: StorageEvent) => {
      if (e.key === THEME_KEY && (e.newValue === 'light' || e.newValue === 'dark')) setTheme(e.newValue);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);
  const value = useMemo(() => ({ theme, setProviderTheme: setTheme }), [theme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

const noStore: StoreApi<ViewState | null> = {
  getState: () => null,
  getInitialState: () => null,
  setState: () => undefined,
  subscribe: () => () => undefined,
};

/** The store when one is mounted; notice windows have none. */
function useOptionalMail<T>(selector: (s: ViewState | null) => T): T {
  const api = useContext(ViewStoreContext) as StoreApi<ViewState | null> | null;
  return useStore(api ?? noStore, selector);
}

export function useTheme(): { theme: Theme; setTheme(t: Theme): void } {
  const ctx = useContext(ThemeContext);
  const settingsTheme = useOptionalMail((s) => s?.mailbox?.settings.theme);
  const setSettings = useOptionalMail((s) => s?.setSettings);
  const setTheme = useCallback(
    (t: Theme) => {
      ctx?.setProviderTheme(t);
      setSettings?.({ theme: t });
    },
    [ctx, setSettings],
  );
  return { theme: ctx?.theme ?? settingsTheme ?? 'dark', setTheme };
}

/** Once the mailbox is loaded its theme wins over the remembered one. */
export function ThemeSync() {
  const ctx = useContext(ThemeContext);
  const ready = useOptionalMail((s) => s?.ready ?? false);
  const theme = useOptionalMail((s) => s?.mailbox?.settings.theme);
  useEffect(() => {
    if (ready && (theme === 'light' || theme === 'dark')) ctx?.setProviderTheme(theme);
  }, [ready, theme, ctx]);
  return null;
}

export function useContrast(): { contrast: 'normal' | 'alto'; setContrast(c: 'normal' | 'alto'): void } {
  const contrast = useOptionalMail((s) => s?.mailbox?.settings.contrast) ?? 'normal';
  const setSettings = useOptionalMail((s) => s?.setSettings);
  return { contrast, setContrast: (c) => setSettings?.({ contrast: c }) };
}

export function ContrastSync() {
  const { contrast } = useContrast();
  useEffect(() => {
    if (contrast === 'alto') document.documentElement.setAttribute('data-contrast', 'alto');
    else document.documentElement.removeAttribute('data-contrast');
  }, [contrast]);
  return null;
}

/** Applies the house colour overrides before painting; clears the ones no longer set. */
export function PaletteSync() {
  const palette = useOptionalMail((s) => s?.mailbox?.settings.palette) as PaletteOverrides | undefined;
  useLayoutEffect(() => {
    const vars = houseVars(palette);
    const style = document.documentElement.style;
    for (const name of houseVarNames) {
      if (name in vars) style.setProperty(name, vars[name]);
      else style.removeProperty(name);
    }
  }, [palette]);
  return null;
}
