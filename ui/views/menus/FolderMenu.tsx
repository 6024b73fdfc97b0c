import type { ReactElement } from 'react';
import { useMailApi } from '../port';
import { folderMenuItems } from './builders';
import { MenuSurface } from './MenuSurface';

export function FolderMenu({ folder, ids, unread, children }: { folder: string; ids: string[]; unread: number; children: ReactElement }) {
  const api = useMailApi();
  return (
    <MenuSurface
      surface="folder"
      items={folderMenuItems({ folder, ids, unread })}
      onCommand={(c) => {
        if (c.kind === 'open-folder') api.getState().setFolder(c.folder);
        else if (c.kind === 'mark-folder-read') api.getState().markRead(c.ids, true);
      }}
    >
      {children}
    </MenuSurface>
  );
}
