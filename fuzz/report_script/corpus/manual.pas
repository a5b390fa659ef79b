procedure Build(Sender: TfrxComponent);
begin
  Engine.ShowBand(MasterData1); Engine.NewColumn; PageHeader1.Visible := Engine.PageNo > 1; Page1.Visible := True;
end;
begin end.