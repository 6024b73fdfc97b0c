import type { ReactElement } from 'react';
import type { Box, BoxToneId, EnvelopeSize } from '../../model/types';
import { showToast, useMail, useMailApi, useTexts } from '../port';
import { boxMenuItems } from './builders';
import { MenuSurface } from './MenuSurface';

export function BoxMenu({ box, onRename, children }: { box: Box; onRename(box: Box): void; children: ReactElement }) {
  const api = useMailApi();
  const { t } = useTexts();
  const mailbox = useMail((s) => s.mailbox);
  return (
    <MenuSurface
      surface="box"
      items={boxMenuItems({ box, mailbox })}
      onCommand={(c) => {
        const s = api.getState();
        if (!s.mailbox?.boxes?.some((b) => b.id === box.id)) return;
        if (c.kind === 'open-box') s.openBox(box.id, null);
        else if (c.kind === 'rename-box') onRename(box);
        else if (c.kind === 'box-tone') s.setBoxTone(box.id, c.tone as BoxToneId);
        else if (c.kind === 'box-size') s.setBoxEnvelopeSize(box.id, (c.size as EnvelopeSize | undefined) ?? null);
        else if (c.kind === 'box-account') s.setBoxAccount(box.id, c.accountId);
        else if (c.kind === 'delete-box') {
          s.deleteBox(box.id);
          showToast({ tone: 'info', title: t('box.dismantled'), description: t('box.dismantleHint') });
        }
      }}
    >
      {children}
    </MenuSurface>
  );
}
