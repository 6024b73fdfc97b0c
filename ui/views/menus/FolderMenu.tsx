import type { ReactElement } from 'react';
import { useMailApi } from '../port';
import { folderMenuItems } from './builders';
import { MenuSurface } from './MenuSurface';

/** `tally` (the folder's messages and unread count) is asked for only once the menu is opened. */
export function FolderMenu({ folder, tally, children }: { folder: string; tally: () => { ids: string[]; unread: number }; children: ReactElement }) {
  const api = useMailApi();
  return (
    <MenuSurface
      surface="folder"
      items={() => folderMenuItems({ folder, ...tally() })}
      onCommand={(c) => {
        if (c.kind === 'open-folder') api.getState().setFolder(c.folder);
        else if (c.kind === 'mark-folder-read') api.getState().markRead(c.ids, true);
      }}
    >
      {children}
    </MenuSurface>
  );
}
