import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { invokeOrNull } from '../../bridge/bridge';
import { folderIcons, folderNameOf, iconIndex, systemIcons, type CalendarIcon, type IconFile } from './catalogue';

export interface IconCatalogue {
  system: readonly CalendarIcon[];
  folder: readonly CalendarIcon[];
  byId: ReadonlyMap<string, CalendarIcon>;
  folderPath: string;
  folderName: string;
  folderError: boolean;
  loading: boolean;
  refresh(): void;
}

export const iconFolderPick = () => invokeOrNull<string | null>('icon_folder_pick');
export const iconFolderScan = (folder: string) => invokeOrNull<IconFile[]>('icon_folder_scan', { folder });

const IconContext = createContext<IconCatalogue | null>(null);

/**
 * One catalogue per window. The scan runs in the back end while the page goes on; an answer that
 * comes after the folder changed again is dropped. Letter, compose and notice windows never scan.
 */
export function IconProvider({
  folderPath,
  scan = true,
  scanFolder = iconFolderScan,
  children,
}: {
  folderPath: string;
  scan?: boolean;
  scanFolder?: typeof iconFolderScan;
  children: ReactNode;
}) {
  const [folder, setFolder] = useState<readonly CalendarIcon[]>([]);
  const [folderError, setFolderError] = useState(false);
  const [loading, setLoading] = useState(false);
  const [round, setRound] = useState(0);
  const latest = useRef(0);

  useEffect(() => {
    const ticket = ++latest.current;
    if (!scan || !folderPath.trim()) {
      setFolder([]);
      setFolderError(false);
      setLoading(false);
      return;
    }
    setLoading(true);
    void scanFolder(folderPath).then((files) => {
      if (ticket !== latest.current) return;
      setLoading(false);
      setFolderError(files == null);
      setFolder(files == null ? [] : folderIcons(files));
    });
  }, [folderPath, scan, scanFolder, round]);

  const refresh = useCallback(() => setRound((n) => n + 1), []);
  const value = useMemo<IconCatalogue>(
    () => ({
      system: systemIcons,
      folder,
      byId: iconIndex(systemIcons, folder),
      folderPath,
      folderName: folderNameOf(folderPath),
      folderError,
      loading,
      refresh,
    }),
    [folder, folderPath, folderError, loading, refresh],
  );
  return <IconContext.Provider value={value}>{children}</IconContext.Provider>;
}

const empty: IconCatalogue = {
  system: systemIcons,
  folder: [],
  byId: iconIndex(systemIcons, []),
  folderPath: '',
  folderName: '',
  folderError: false,
  loading: false,
  refresh: () => {},
};

export function useIcons(): IconCatalogue {
  return useContext(IconContext) ?? empty;
}

/** One icon as an image (nothing inside the file runs); nothing for an unknown id. */
export function IconImage({ id, size }: { id: string | undefined; size: number }) {
  const icon = useIcons().byId.get(id ?? '');
  if (!icon) return null;
  return <img className="cal-icon" src={icon.url} width={size} height={size} alt={icon.name} title={icon.name} draggable={false} data-icon-id={icon.id} />;
}
