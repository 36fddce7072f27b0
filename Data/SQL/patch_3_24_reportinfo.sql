-- Level 3.24: looking up report versions by event.
CREATE INDEX IF NOT EXISTS IX_ReportInfo_Event ON ReportInfo (Report_Event_ID_FK);
UPDATE MetaData SET MetaData_Value = '3.24' WHERE MetaData_Key = 'PatchLevel';
